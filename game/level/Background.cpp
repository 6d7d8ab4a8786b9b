/*
 * Keeps the latest awakened Background as the shared instance; Set switches the listed backdrops
 * off before turning one on, and Awake begins with entry 0.
 */
#include "game/level/Background.h"

#include "engine/core/GameObject.h"

qe::Ref<Background> Background::instance;

void Background::Awake() {
  instance = this;
  Set(0);
}

void Background::Set(int stage) {
  Background* b = instance.get();
  if (!b) return;
  for (const qe::ObjRef& o : b->backgrounds)
    if (qe::GameObject* go = o.get()) go->SetActive(false);
  // A stage outside the list leaves them all off.
  if (stage >= 0 && stage < int(b->backgrounds.size()))
    if (qe::GameObject* go = b->backgrounds[size_t(stage)].get()) go->SetActive(true);
}

void Background::Describe(qe::Reflect<Background> r) {
  r.Static(&Background::instance);
  QE_FIELD(r, backgrounds);
}
