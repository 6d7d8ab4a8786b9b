// One line per component class of the analytics and social reporters.
#include "engine/core/Component.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/LinksManager.h"
#include "game/services/LocalNotification.h"

void RegisterServicesTypes() {
  qe::Register<FirebaseManager>("FirebaseManager");
  qe::Register<FacebookManager>("FacebookManager");
  qe::Register<LinksManager>("LinksManager");
  qe::Register<LocalNotification>("LocalNotification");
}
