// One line per progress component class.
#include "engine/core/Component.h"
#include "game/progress/TimerManager.h"
#include "game/services/SocialManager.h"

void RegisterProgressTypes() {
  qe::Register<TimerManager>("TimerManager");
  // The achievements live with the services but count steps over the progress store.
  qe::Register<SocialManager>("SocialManager");
}
