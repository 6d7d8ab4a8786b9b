/*
 * Turns trigger entries into a lost level through three lists: one loses at once, one after a
 * delay, and one after a delay that starts when the whole group has entered. Losing only raises
 * isLose on the controller, which acts on it in its own update. The armed test is repeated after
 * the wait, so a bump during the delay still cancels the loss.
 */
#include "game/level/DeadLine.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/level/Elephant.h"
#include "game/level/Universe.h"

void DeadLine::Awake() {
  if (auto* sr = GetComponent<qe::SpriteRenderer>()) sr->SetEnabled(false);
  elephant = qe::FindObjectOfType<Elephant>();
}

// Once the elephant is bumped no dead line loses the level, at once or later.
bool DeadLine::Armed() const {
  Elephant* e = elephant.get();
  // A level without an elephant keeps its dead lines armed.
  return !e || !e->preAwakened;
}

void DeadLine::OnTriggerEnter2D(qe::Collider2D* other) {
  qe::GameObject* entering = other ? other->gameObject() : nullptr;
  if (!entering) return;
  const qe::ObjRef who(entering);
  for (const qe::ObjRef& a : animals)
    if (a == who && Armed())
      if (Universe* u = Universe::instance.get()) u->isLose = true;
  for (const qe::ObjRef& a : timerAnimals)
    if (a == who && Armed()) StartCoroutine(CountTimer());
  if (queAnimals.empty()) return;
  // Arrivals are gathered without repeats, so an animal that enters twice counts once. With three
  // animals listed, the countdown starts when the third different one has entered.
  for (const qe::ObjRef& a : queAnimals)
    if (a == who && Armed() && std::find(_queAnimals.begin(), _queAnimals.end(), a) == _queAnimals.end())
      _queAnimals.push_back(a);
  if (_queAnimals.size() == queAnimals.size() && Armed()) StartCoroutine(CountTimer());
}

qe::Routine DeadLine::CountTimer() {
  co_await qe::WaitForSeconds(time);
  if (Armed())
    if (Universe* u = Universe::instance.get()) u->isLose = true;
}

void DeadLine::Describe(qe::Reflect<DeadLine> r) {
  QE_FIELD(r, animals);
  QE_FIELD(r, time);
  QE_FIELD(r, timerAnimals);
  QE_FIELD(r, queAnimals);
  QE_FIELD(r, _queAnimals);
  QE_FIELD(r, elephant);
}
