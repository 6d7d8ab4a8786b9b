// One line per component class of the online services.
#include "engine/core/Component.h"
#include "game/services/CrossPromo.h"
#include "game/services/CrossPromo_BootUp.h"
#include "game/services/CrossPromo_Icon.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/LinksManager.h"
#include "game/services/LocalNotification.h"

// Ties each component class listed here to a text name equal to its class name. The type and the
// text are separate arguments, so renaming a class does not change the name it is registered
// under.
void RegisterServicesTypes() {
  qe::Register<FirebaseManager>("FirebaseManager");
  qe::Register<FacebookManager>("FacebookManager");
  qe::Register<LinksManager>("LinksManager");
  qe::Register<CrossPromo_Icon>("CrossPromo_Icon");
  qe::Register<CrossPromo_BootUp>("CrossPromo_BootUp");
  qe::Register<CrossPromo>("CrossPromo");
  qe::Register<LocalNotification>("LocalNotification");
}
