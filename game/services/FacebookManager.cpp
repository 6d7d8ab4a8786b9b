/*
 * Keeps one reporter reachable through `instance` and turns level events into optional log lines.
 */
#include "game/services/FacebookManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

qe::Ref<FacebookManager> FacebookManager::instance;

void FacebookManager::Awake() {
  if (instance && instance.get() != this) {
    // A second copy destroys its whole object and leaves `instance` pointing at the first.
    qe::Destroy(gameObject());
    return;
  }
  registered_ = true;
  instance = this;
}

void FacebookManager::LogAchievedLevelEvent(std::string level, float /*stars*/, std::string typeEvent) {
  if (isVerbose) qe::Log::Info("Social level event: " + level + " " + typeEvent);
}

void FacebookManager::Describe(qe::Reflect<FacebookManager> r) {
  r.Static(&FacebookManager::instance);
  QE_FIELD(r, isVerbose);
}
