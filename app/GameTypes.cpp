#include "app/GameTypes.h"

#include "engine/core/Engine.h"

// Each game subsystem registers its component classes in a function of its own.
void RegisterProgressTypes();
void RegisterCoreTypes();
void RegisterLevelTypes();
void RegisterAdsTypes();
void RegisterServicesTypes();

void RegisterGameTypes() {
  qe::RegisterEngineTypes();
  RegisterProgressTypes();
  RegisterCoreTypes();
  RegisterLevelTypes();
  RegisterAdsTypes();
  RegisterServicesTypes();
}
