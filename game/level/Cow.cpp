/*
 * Keeps the form in isSquare and its number in state, which go to SetState every frame after the
 * base update. A tap flips both together, provided that the controller allows taps.
 */
#include "game/level/Cow.h"

#include "game/audio/SoundManager.h"
#include "game/level/Universe.h"

void Cow::Awake() {
  Animal::Awake();
  // isSquare decides the starting form and any state set beforehand is overwritten: true gives 3,
  // false gives 0.
  state = isSquare ? 3 : 0;
  SetState(state);
}

void Cow::Update() {
  Animal::Update();
  SetState(state);
}

void Cow::OnMouseDown() {
  Universe* u = Universe::instance.get();
  if (!u || !u->canTap) return;
  if (!isSquare) {
    state = 3;
    // The key given here is the one the other branch plays under, so the old form's sound ends
    // before the new one starts.
    SoundManager::StopSfx("cow_normal");
    SoundManager::PlaySfx("sound_cow_crazy", 1, "cow_crazy");
  } else {
    state = 0;
    SoundManager::StopSfx("cow_crazy");
    SoundManager::PlaySfx("sound_cow_normal", 1, "cow_normal");
  }
  isSquare = !isSquare;
}

void Cow::Describe(qe::Reflect<Cow> r) {
  QE_FIELD(r, isSquare);
  QE_FIELD(r, state);
}
