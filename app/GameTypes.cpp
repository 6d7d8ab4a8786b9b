#include "app/GameTypes.h"

#include "engine/core/Engine.h"

// Each game folder registers its component classes in a function of its own; a folder whose
// classes derive from another folder's comes after it (Register stops on a missing base).
void RegisterAudioTypes();
void RegisterScreenTypes();
void RegisterProgressTypes();
void RegisterCoreTypes();
void RegisterLevelTypes();
void RegisterAdsTypes();
void RegisterServicesTypes();
void RegisterNavTypes();
void RegisterLocalisationTypes();
void RegisterSettingsTypes();
void RegisterEconomyTypes();

void RegisterGameTypes() {
  qe::RegisterEngineTypes();
  RegisterAudioTypes();
  RegisterScreenTypes();
  RegisterProgressTypes();
  RegisterCoreTypes();
  RegisterLevelTypes();
  RegisterAdsTypes();
  RegisterServicesTypes();
  RegisterNavTypes();
  RegisterLocalisationTypes();
  RegisterSettingsTypes();
  RegisterEconomyTypes();
}
