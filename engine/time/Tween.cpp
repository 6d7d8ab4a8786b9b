/*
 * Moves values over time: the functions near the end pack a capture and an apply closure into a
 * record appended to the engine's list, and the tick advances each record, eases its progress and
 * hands it to apply. The Tween given back carries only an id, so its methods look the record up
 * again and do nothing once it is dead. Finishing and killing just set a flag; records leave the
 * list at the end of the tick, which keeps indices steady while callbacks run.
 */
#include "engine/time/Tween.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/time/TweenState.h"

namespace qe {

// Maps progress 0..1 to eased progress. The Back curves leave that range: OutBack at 0.5 gives
// about 1.088 and InBack about -0.088, so setters must accept values slightly past either end.
float EaseValue(Ease ease, float t) {
  constexpr float c1 = 1.70158f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InSine: return 1 - std::cos(t * Mathf::PI / 2);
    case Ease::OutSine: return std::sin(t * Mathf::PI / 2);
    case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1) / 2;
  }
  return t;
}

static Engine::TweenState* State() {
  Engine* e = Engine::Current();
  return e ? &e->tweens() : nullptr;
}
// The pointer is good only until the list grows or is erased from, so callers use it at once and
// keep the id instead.
static TweenRec* Rec(uint64_t id) {
  auto* s = State();
  return s ? s->Find(id) : nullptr;
}

Tween& Tween::SetDelay(float seconds) {
  // Read only until the tween starts; a delay set later changes nothing.
  if (auto* r = Rec(id_)) r->delay = SecondsToNanos(seconds < 0 ? 0 : seconds);
  return *this;
}
Tween& Tween::SetEase(Ease ease) {
  if (auto* r = Rec(id_)) r->ease = ease;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (auto* r = Rec(id_)) {
    // Zero would mean no pass at all, so it becomes one; a negative count never meets the finish
    // test in Tick.
    r->loops = loops == 0 ? 1 : loops;
    r->loopType = type;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool realtime) {
  if (auto* r = Rec(id_)) r->realtime = realtime;
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto* r = Rec(id_)) r->onComplete = std::move(fn);
  return *this;
}
bool Tween::IsActive() const { return Rec(id_) != nullptr; }
void Tween::Kill() {
  if (auto* r = Rec(id_)) r->dead = true;
}

void Engine::TweenState::Tick(int64_t gameDelta, int64_t realDelta) {
  const int64_t frame = Engine::Current()->clocks().frame;
  // Tweens added by callbacks land at or beyond n and first run in the next tick.
  const size_t n = list.size();
  for (size_t i = 0; i < n && i < list.size(); ++i) {
    if (list[i].dead) continue;
    if (!detail::ResolveObject(list[i].target)) {  // target gone: over, no callback
      list[i].dead = true;
      continue;
    }
    TweenRec& t = list[i];
    if (t.skipFrame != frame) t.elapsed += t.realtime ? realDelta : gameDelta;
    if (!t.started) {
      if (t.elapsed < t.delay) continue;
      // Time past the delay counts towards the movement: with a 100 ms delay and 116 ms elapsed,
      // the tween starts 16 ms in.
      t.elapsed -= t.delay;
      t.started = true;
      // Runs once, before the first apply. It may add tweens and move the list, so t must not be
      // used after this call.
      if (t.capture) t.capture();
    }
    bool finished = false;
    // Callbacks may create tweens (the list grows and may move) or kill this one: it is found
    // again at its index, which nothing changes before the end of the tick.
    auto live = [&]() -> TweenRec* { return list[i].dead ? nullptr : &list[i]; };
    // Whole loops that this frame passed through.
    while (true) {
      TweenRec* r = live();
      if (!r) break;
      const int64_t d = r->duration > 0 ? r->duration : 0;
      const bool loopDone = r->elapsed >= d;
      float p = d > 0 ? float(double(loopDone ? d : r->elapsed) / double(d)) : 1.0f;
      // Yoyo runs its odd loops (1, 3, ...) from end to start by feeding 1 - p to the easing.
      const bool backwards = r->loopType == LoopType::Yoyo && (r->loopIndex % 2 == 1);
      float eased = EaseValue(r->ease, backwards ? 1 - p : p);
      if (p >= 1 && !backwards) eased = 1;  // land exactly on the end value
      if (p >= 1 && backwards) eased = 0;
      // Incremental adds the finished loops: from 10 to 14, loop index 2 at eased 0.25 gives 2.25,
      // hence 10 + 4 * 2.25 = 19.
      const double progress = r->loopType == LoopType::Incremental ? r->loopIndex + double(eased) : double(eased);
      // The setter may create tweens (moving the list): it is taken out while it runs and put
      // back at its index (moved, not copied: a copy would allocate every frame).
      auto apply = std::move(r->apply);
      apply(progress);
      list[i].apply = std::move(apply);
      r = live();
      // A setter that killed its own tween ends it here, before the completion callback is
      // reached.
      if (!r || !loopDone) break;
      // With loops = 3 the tween finishes at the end of loop index 2.
      if (r->loops >= 0 && r->loopIndex + 1 >= r->loops) {
        finished = true;
        break;
      }
      // The remainder carries over so loops keep their pace: at 10 ms per loop, a 25 ms frame
      // applies the end of two loops, then the middle of the third.
      r->elapsed -= d;
      ++r->loopIndex;
      // With d at 0, elapsed >= d would hold forever and the while loop would not end for an
      // endless tween.
      if (d == 0) break;  // a zero-length endless loop advances one loop per frame
    }
    if (finished) {
      TweenRec* r = live();
      if (!r) continue;
      // Marked before the callback, which therefore sees the tween as inactive; the callback is
      // moved out first because it may add tweens and move the record.
      r->dead = true;
      auto cb = std::move(r->onComplete);
      if (cb) cb();
    }
  }
  std::erase_if(list, [](const TweenRec& t) { return t.dead; });
}

namespace Tweens {

static Tween Add(GameObject* target, std::function<void()> capture, std::function<void(double)> apply, float duration) {
  auto* s = State();
  // The empty Tween has id 0, which no record uses since ids start at 1, so chained setters do
  // nothing.
  if (!s || !target) return {};
  TweenRec r;
  r.id = s->nextId++;
  r.target = target->handle();
  r.capture = std::move(capture);
  r.apply = std::move(apply);
  r.duration = SecondsToNanos(duration < 0 ? 0 : duration);
  const auto& clocks = Engine::Current()->clocks();
  // Outside a frame -1 is stored, so the next tick counts in full.
  r.skipFrame = clocks.inFrame ? clocks.frame : -1;
  s->list.push_back(std::move(r));
  return Tween(s->list.back().id);
}

Tween To(GameObject* target, std::function<float()> getter, std::function<void(float)> setter, float end,
         float duration) {
  // Shared by both closures: capture writes the start value when the delay ends, apply reads it on
  // later calls.
  auto from = std::make_shared<float>(0);
  return Add(
      target, [from, getter] { *from = getter(); },
      [from, setter, end](double p) { setter(float(*from + (end - *from) * p)); }, duration);
}

Tween Move(GameObject* target, Vec2 end, float duration) {
  auto from = std::make_shared<Vec2>();
  ObjRef ref(target);
  return Add(
      target, [from, ref] { *from = ref->transform.position(); },
      [from, ref, end](double p) {
        ref->transform.SetPosition({float(from->x + (end.x - from->x) * p), float(from->y + (end.y - from->y) * p)});
      },
      duration);
}

Tween LocalMove(GameObject* target, Vec2 end, float duration) {
  auto from = std::make_shared<Vec2>();
  ObjRef ref(target);
  return Add(
      target, [from, ref] { *from = ref->transform.localPosition(); },
      [from, ref, end](double p) {
        ref->transform.SetLocalPosition(
            {float(from->x + (end.x - from->x) * p), float(from->y + (end.y - from->y) * p)});
      },
      duration);
}

// Interpolates the plain number and does not seek the shorter way round: from 350 to 10 it turns
// back through 340 degrees.
Tween Rotate(GameObject* target, float end, float duration) {
  auto from = std::make_shared<float>(0);
  ObjRef ref(target);
  return Add(
      target, [from, ref] { *from = ref->transform.rotation(); },
      [from, ref, end](double p) { ref->transform.SetRotation(float(*from + (end - *from) * p)); }, duration);
}

Tween Scale(GameObject* target, Vec2 end, float duration) {
  auto from = std::make_shared<Vec2>();
  ObjRef ref(target);
  return Add(
      target, [from, ref] { *from = ref->transform.localScale(); },
      [from, ref, end](double p) {
        ref->transform.SetLocalScale({float(from->x + (end.x - from->x) * p), float(from->y + (end.y - from->y) * p)});
      },
      duration);
}

Tween Fade(Component* target, float end, float duration) {
  if (!target) return {};
  const FieldInfo* f = target->type()->FindField("alpha");
  // The closures below access the field through a float pointer, so another kind must be refused
  // here.
  if (!f || f->ops->kind != FieldKind::Float) {
    Log::Error("Fade: " + target->type()->name + " has no float field \"alpha\"");
    return {};
  }
  Ref<Component> ref(target);
  return To(
      target->gameObject(),
      [ref, f] {
        // The component can go while its object lives on, and Tick checks just the object, so both
        // closures test the reference.
        Component* c = ref.get();
        return c ? *static_cast<float*>(f->address(c)) : 0.0f;
      },
      [ref, f](float v) {
        if (Component* c = ref.get()) *static_cast<float*>(f->address(c)) = v;
      },
      end, duration);
}

int Kill(GameObject* target) {
  auto* s = State();
  if (!s || !target) return 0;
  int n = 0;
  for (auto& t : s->list)
    if (!t.dead && t.target == target->handle()) {
      t.dead = true;
      ++n;
    }
  return n;
}

// Killed tweens stay in the list until a tick ends, so they are skipped here.
int ActiveCount() {
  auto* s = State();
  int n = 0;
  if (s)
    for (auto& t : s->list) n += t.dead ? 0 : 1;
  return n;
}

}  // namespace Tweens
}  // namespace qe
