// One line per component class of the settings, dialogs and testers' tools.
#include "engine/core/Component.h"
#include "game/screens/AskMenu.h"
#include "game/screens/Battery.h"
#include "game/screens/CreditsMenu.h"
#include "game/screens/CurrentVersion.h"
#include "game/screens/DebugMenu.h"
#include "game/screens/GDPRMenu.h"
#include "game/screens/HintSign.h"
#include "game/screens/InformMenu.h"
#include "game/screens/PressHandler.h"
#include "game/screens/RateMenu.h"
#include "game/screens/Screener.h"
#include "game/screens/SettingsMenu.h"
#include "game/screens/UnscaledTimeParticle.h"
#include "game/screens/VE_MouseCursor.h"
#include "game/screens/VersionText.h"

// Ties each component class to the string name the engine registers it under. The menu screens
// pass Menu as a second type argument, and the plain components further down leave that argument
// out. The string is written by hand, separate from the type, so renaming a class in code does not
// change its registered name. A further component in this group needs both its header above and a
// line here.
void RegisterSettingsTypes() {
  qe::Register<SettingsMenu, Menu>("SettingsMenu");
  qe::Register<CreditsMenu, Menu>("CreditsMenu");
  qe::Register<GDPRMenu, Menu>("GDPRMenu");
  qe::Register<AskMenu, Menu>("AskMenu");
  qe::Register<InformMenu, Menu>("InformMenu");
  qe::Register<RateMenu, Menu>("RateMenu");
  qe::Register<DebugMenu, Menu>("DebugMenu");
  qe::Register<PressHandler>("PressHandler");
  qe::Register<VersionText>("VersionText");
  qe::Register<CurrentVersion>("CurrentVersion");
  qe::Register<Screener>("Screener");
  qe::Register<Battery>("Battery");
  qe::Register<HintSign>("HintSign");
  qe::Register<VE_MouseCursor>("VE_MouseCursor");
  qe::Register<UnscaledTimeParticle>("UnscaledTimeParticle");
}
