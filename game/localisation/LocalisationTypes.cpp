// One line per component class of localisation.
#include "engine/core/Component.h"
#include "game/localisation/LocalisationButton.h"
#include "game/localisation/LocalisationManager.h"
#include "game/localisation/LocalisedText.h"

// Ties the localisation component classes to text names through qe::Register; each name must stay
// unique and equal to its class name here.
void RegisterLocalisationTypes() {
  qe::Register<LocalisationManager>("LocalisationManager");
  qe::Register<LocalisedText>("LocalisedText");
  qe::Register<LocalisationButton>("LocalisationButton");
}
