#include "app/GameTypes.h"

#include "engine/core/Engine.h"

// Each game subsystem registers its component classes in a function of its own.
void RegisterProgressTypes();
void RegisterCoreTypes();
void RegisterLevelTypes();
void RegisterNavTypes();
void RegisterLocalisationTypes();

void RegisterGameTypes() {
  qe::RegisterEngineTypes();
  RegisterProgressTypes();
  RegisterCoreTypes();
  RegisterLevelTypes();
  RegisterNavTypes();
  RegisterLocalisationTypes();
}
