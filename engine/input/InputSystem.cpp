/*
 * Collects pointer, touch and key events in a queue and turns them into per-frame state once per
 * input phase. Events from SDL, injected ones and scripted taps all enter the same queue; OnInput
 * clears the frame's edges, then passes queued events in order to Apply, which updates held and
 * edge state. A pointer press is offered to the UI handler, then to the object under it, while
 * moves and the release become swipe notifications sent by Fire. Handlers may queue, subscribe or
 * destroy objects while they run, so handles are resolved again before use and dead subscriptions
 * are erased only after dispatch.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"

namespace qe {

namespace {

// True when a mouse-down handler would run now: PressAt repeats the same tests before each call,
// so a target chosen here starts with something to call.
bool HandlesTaps(const GameObject* go) {
  if (!go || !go->activeInHierarchy()) return false;
  for (Handle h : go->components()) {
    Component* c = detail::ResolveComponent(h);
    if (c && !c->isDestroyed() && c->enabled() && (c->type()->hooks & kHookMouseDown)) return true;
  }
  return false;
}

// The object a tap on this collider is for: its own if it handles taps, else its body's.
GameObject* TapTargetOf(const Collider2D* c) {
  GameObject* go = c->gameObject();
  if (HandlesTaps(go)) return go;
  if (Rigidbody2D* rb = c->attachedRigidbody()) {
    GameObject* body = rb->gameObject();
    if (body != go && HandlesTaps(body)) return body;
  }
  return nullptr;
}

Key KeyOf(SDL_Keycode k) {
  // The offsets work only while Key lists its letters, digits and function keys in unbroken runs
  // in the same order as SDL's codes.
  if (k >= SDLK_a && k <= SDLK_z) return Key(size_t(Key::A) + size_t(k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return Key(size_t(Key::Digit0) + size_t(k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key(size_t(Key::F1) + size_t(k - SDLK_F1));
  switch (k) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    case SDLK_LALT: return Key::LeftAlt;
    case SDLK_RALT: return Key::RightAlt;
    case SDLK_AC_BACK: return Key::Back;
    default: return Key::None;
  }
}

}  // namespace

InputSystem::InputSystem(Engine& engine) : engine_(engine) {}
InputSystem::~InputSystem() = default;

InputSystem* InputSystem::Get() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<InputSystem>() : nullptr;
}

void InputSystem::OnShutdown() {
  queue_.clear();
  subs_.clear();
  uiHandler_ = nullptr;
  uiObserver_ = nullptr;
  drawOrderOf = nullptr;
}

// ---- Feeding --------------------------------------------------------------------------------

void InputSystem::SetWindowScale(float sx, float sy) {
  windowScaleX_ = std::isfinite(sx) && sx > 0 ? sx : 0;
  windowScaleY_ = std::isfinite(sy) && sy > 0 ? sy : 0;
}

Vec2 InputSystem::WindowToPixels(uint32_t windowId, float x, float y) const {
  float sx = windowScaleX_, sy = windowScaleY_;
  if (sx <= 0 || sy <= 0) {
    sx = sy = 1;
    // Window units can differ from drawable pixels: a 640 wide window over a 1280 wide surface
    // gives 2, so x 100 becomes 200. With no window or an empty one the scale stays 1.
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(w, &ww, &wh);
      if (ww > 0 && wh > 0) {
        sx = float(Screen::width()) / float(ww);
        sy = float(Screen::height()) / float(wh);
      }
    }
  }
  return {x * sx, y * sy};
}

void InputSystem::HandleSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL can also report a touch as mouse events; those are skipped because the finger cases
      // handle the touch itself. A press counts only while no other source holds the pointer.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || source_ != Source::None) return;
      source_ = Source::Mouse;
      Queue({Event::Down, WindowToPixels(e.button.windowID, float(e.button.x), float(e.button.y))});
      return;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || source_ != Source::Mouse) return;
      source_ = Source::None;
      Queue({Event::Up, WindowToPixels(e.button.windowID, float(e.button.x), float(e.button.y))});
      return;
    case SDL_MOUSEMOTION:
      // Moves without a button pass too, so the pointer position follows a hovering mouse.
      if (e.motion.which == SDL_TOUCH_MOUSEID || source_ == Source::Finger) return;
      Queue({Event::Move, WindowToPixels(e.motion.windowID, float(e.motion.x), float(e.motion.y))});
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // a mouse SDL dressed up as a finger
      // Finger coordinates run from 0 to 1 across the window: 0.5 on a 1280 wide surface is 640.
      const Vec2 px{e.tfinger.x * float(Screen::width()), e.tfinger.y * float(Screen::height())};
      if (e.type == SDL_FINGERDOWN) {
        if (source_ != Source::None) return;  // only the first finger counts
        source_ = Source::Finger;
        finger_ = e.tfinger.fingerId;
        Queue({Event::Down, px});
      } else if (source_ == Source::Finger && e.tfinger.fingerId == finger_) {
        if (e.type == SDL_FINGERUP) source_ = Source::None;
        Queue({e.type == SDL_FINGERUP ? Event::Up : Event::Move, px});
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;
      const Key k = KeyOf(e.key.keysym.sym);
      const bool down = e.type == SDL_KEYDOWN;
      if (k != Key::None) Queue({down ? Event::KeyDown : Event::KeyUp, {}, k});
      if (down && (k == Key::Escape || k == Key::Back)) Queue({Event::Back});
      return;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Releases may not arrive after focus is lost, which would leave keys held. Clearing the
        // source also makes a late button or finger release do nothing.
        source_ = Source::None;
        Queue({Event::ReleaseAll});
      }
      return;
    default: return;
  }
}

void InputSystem::InjectPointerDown(Vec2 px) { Queue({Event::Down, px}); }
void InputSystem::InjectPointerMove(Vec2 px) { Queue({Event::Move, px}); }
void InputSystem::InjectPointerUp(Vec2 px) { Queue({Event::Up, px}); }
void InputSystem::InjectKey(Key key, bool down) {
  // Apply uses the key as an index, so values outside the range are dropped here.
  if (key == Key::None || key >= Key::Count) return;
  Queue({down ? Event::KeyDown : Event::KeyUp, {}, key});
}
void InputSystem::InjectBack() { Queue({Event::Back}); }

bool InputSystem::TapAt(Vec2 px) {
  if (!IsFinite(px)) return false;
  // Both are marked laterFrame, which OnInput applies only as the first event of a phase. On an
  // empty queue the press lands in the next phase and the release in the one after, so the game
  // sees the pointer held in between.
  Queue({Event::Down, px, Key::None, true});
  Queue({Event::Up, px, Key::None, true});
  return true;
}

bool InputSystem::TapObject(GameObject* go) {
  if (!go || !go->activeInHierarchy()) return false;
  // Its own collider first, a solid one before a trigger; else one of its children's.
  Collider2D* pick = nullptr;
  for (bool children : {false, true}) {
    std::vector<Collider2D*> cols =
        children ? go->GetComponentsInChildren<Collider2D>(false) : go->GetComponents<Collider2D>();
    // The first simulated collider is kept unless it is a trigger and a solid one follows: trigger
    // A, solid B, solid C picks B.
    for (Collider2D* c : cols)
      if (c->isSimulated() && (!pick || (pick->isTrigger() && !c->isTrigger()))) pick = c;
    if (pick) break;
  }
  if (!pick) return false;
  Camera* cam = Camera::ForScene(go->sceneId());
  if (!cam) return false;
  return TapAt(cam->WorldToScreenPoint(pick->worldCenter()));
}

bool InputSystem::PressKey(Key key) {
  if (key == Key::None || key >= Key::Count) return false;
  Queue({Event::KeyDown, {}, key, true});
  Queue({Event::KeyUp, {}, key, true});
  // Placed just before the release, so it applies in the same phase as the key press; after the
  // release it would come a frame late.
  if (key == Key::Escape || key == Key::Back) queue_.insert(queue_.end() - 1, Event{Event::Back});
  return true;
}

// ---- The input phase -------------------------------------------------------------------------

void InputSystem::OnInput() {
  down_.reset();
  up_.reset();
  back_ = false;
  pointerDown_ = pointerUp_ = takenByUi_ = false;
  // Events queued by the handlers we call wait for the next frame.
  const size_t n = queue_.size();
  size_t taken = 0;
  for (; taken < n; ++taken) {
    const Event e = queue_[taken];
    // Stops here and leaves this event at the front, where the next phase takes it first.
    if (e.laterFrame && taken > 0) break;
    Apply(e);
  }
  queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(taken));
}

void InputSystem::Apply(const Event& e) {
  switch (e.kind) {
    case Event::KeyDown:
      // A second press without a release makes no new edge. A press and release in one phase set
      // both edges, though the key ends up not held.
      if (!held_[size_t(e.key)]) down_[size_t(e.key)] = true;
      held_[size_t(e.key)] = true;
      return;
    case Event::KeyUp:
      if (held_[size_t(e.key)]) up_[size_t(e.key)] = true;
      held_[size_t(e.key)] = false;
      return;
    case Event::Back: back_ = true; return;
    case Event::ReleaseAll:
      up_ |= held_;
      held_.reset();
      // Goes through the normal release so a running swipe still gets its End, at the last known
      // position.
      if (pointerHeld_) Apply({Event::Up, pointer_});
      return;
    case Event::Down:
      if (pointerHeld_) return;  // one pointer at a time
      pointerHeld_ = pointerDown_ = true;
      pointer_ = e.px;
      swipeStart_ = swipeLast_ = e.px;
      swiping_ = false;
      // The swipe start is already set, so a press the UI takes can still become a swipe.
      takenByUi_ = uiHandler_ && uiHandler_(e.px);
      if (!takenByUi_) PressAt(e.px);
      return;
    case Event::Move:
      pointer_ = e.px;
      if (uiObserver_) uiObserver_(PointerPhase::Move, e.px);
      if (!pointerHeld_ || e.px == swipeLast_) return;
      if (!swiping_) {
        swiping_ = true;
        // The first movement fires both Start and Move. Press at (10,10), move to (30,10): each
        // carries previous (10,10), and a release at (30,10) then fires End with previous (30,10).
        Fire(SwipePhase::Start, e.px, swipeStart_);
      }
      Fire(SwipePhase::Move, e.px, swipeLast_);
      swipeLast_ = e.px;
      return;
    case Event::Up:
      if (!pointerHeld_) return;
      pointerHeld_ = false;
      pointerUp_ = true;
      pointer_ = e.px;
      if (uiObserver_) uiObserver_(PointerPhase::Up, e.px);
      if (e.px != swipeLast_) {  // released somewhere it never moved to
        if (!swiping_) {
          swiping_ = true;
          Fire(SwipePhase::Start, e.px, swipeStart_);
        }
        Fire(SwipePhase::Move, e.px, swipeLast_);
        swipeLast_ = e.px;
      }
      if (swiping_) Fire(SwipePhase::End, e.px, swipeLast_);
      swiping_ = false;
      return;
  }
}

GameObject* InputSystem::TapTargetAt(Vec2 px) const {
  PhysicsSystem* phys = engine_.GetSystem<PhysicsSystem>();
  if (!phys || !IsFinite(px)) return nullptr;
  // Load order, kept-alive objects first (they were there before every scene); tried from
  // the latest.
  std::vector<uint32_t> scenes{engine_.keptAliveScene()};
  for (uint32_t id : engine_.SceneIds()) scenes.push_back(id);
  for (auto it = scenes.rbegin(); it != scenes.rend(); ++it) {
    if (!phys->SceneHasColliders(*it)) continue;
    Camera* cam = Camera::ForScene(*it);
    if (!cam) continue;
    const Vec2 world = cam->ScreenToWorldPoint(px);
    GameObject* best = nullptr;
    int bestOrder = 0;
    for (Collider2D* c : phys->CollidersAt(*it, world)) {
      GameObject* target = TapTargetOf(c);
      if (!target || target == best) continue;
      const int order = drawOrderOf ? drawOrderOf(target) : 0;
      // The higher draw order wins, then the higher handle gen. Orders 3, 5, 5 with gens 9, 4, 7
      // end at the third object.
      if (!best || order > bestOrder || (order == bestOrder && target->handle().gen > best->handle().gen)) {
        best = target;
        bestOrder = order;
      }
    }
    // A hit in a later scene wins over earlier scenes whatever their draw order.
    if (best) return best;
  }
  return nullptr;
}

void InputSystem::PressAt(Vec2 px) {
  GameObject* target = TapTargetAt(px);
  if (!target) return;
  lastTap_ = target->handle();
  const Handle self = target->handle();
  // A copied list and fresh lookups on each turn let a handler destroy the object or change its
  // components without breaking the loop.
  const std::vector<Handle> comps = target->components();
  for (Handle h : comps) {
    GameObject* go = engine_.ResolveObject(self);
    if (!go || !go->activeInHierarchy()) return;  // a handler turned it off
    Component* c = engine_.ResolveComponent(h);
    if (c && !c->isDestroyed() && c->enabled() && (c->type()->hooks & kHookMouseDown)) c->OnMouseDown();
  }
}

GameObject* InputSystem::lastTapTarget() const { return engine_.ResolveObject(lastTap_); }

// ---- Swipes ---------------------------------------------------------------------------------

float InputSystem::swipeMinDistance() const {
  if (swipeMin_ > 0) return swipeMin_;
  // A tenth of an inch, but at least 16: 96 dpi gives 9.6 and so 16, 400 dpi gives 40, an unknown
  // density of 0 gives 16.
  return std::max(16.0f, 0.1f * Screen::dpi());
}

SwipeSubscription InputSystem::Subscribe(SwipePhase phase, std::function<void(const Swipe&)> fn, Component* owner) {
  if (!fn) return {};
  const uint64_t id = nextSub_++;
  // hasOwner is stored apart from the handle so that Fire can tell a destroyed owner from none
  // given.
  subs_.push_back({id, phase, std::move(fn), owner ? owner->handle() : Handle{}, owner != nullptr, true});
  return {id};
}

void InputSystem::Unsubscribe(SwipeSubscription& s) {
  for (Sub& sub : subs_)
    if (sub.id == s.id) sub.alive = false;
  // Erasing during dispatch would shift the entries Fire is indexing; it erases the dead ones
  // itself when done.
  if (!dispatching_) std::erase_if(subs_, [](const Sub& x) { return !x.alive; });
  s = {};
}

void InputSystem::Fire(SwipePhase phase, Vec2 position, Vec2 previous) {
  Swipe sw;
  sw.phase = phase;
  sw.start = swipeStart_;
  sw.position = position;
  sw.previous = previous;
  sw.direction = ClassifySwipe(swipeStart_, position, swipeMinDistance());
  ++dispatching_;
  // Subscriptions added by a callback lie past n and wait for the next notification; one removed
  // by an earlier callback is skipped.
  const size_t n = subs_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!subs_[i].alive || subs_[i].phase != phase) continue;
    if (subs_[i].hasOwner) {
      Component* owner = engine_.ResolveComponent(subs_[i].owner);
      if (!owner || owner->isDestroyed()) {
        subs_[i].alive = false;
        continue;
      }
    }
    const auto fn = subs_[i].fn;  // the list may grow while it runs
    fn(sw);
  }
  if (--dispatching_ == 0) std::erase_if(subs_, [](const Sub& x) { return !x.alive; });
}

// ---- The static face ------------------------------------------------------------------------

void InstallInput(Engine& engine) {
  if (!engine.GetSystem<InputSystem>()) engine.AddSystem(std::make_unique<InputSystem>(engine));
}

namespace Input {
namespace {
// Looked up on every call, as there may be no engine or input system; the callers then fall back
// to false, zero or a fixed default.
InputSystem* Sys() { return InputSystem::Get(); }
bool IsPointer(int button) { return button == 0; }
}  // namespace

bool GetKey(Key k) { return k < Key::Count && Sys() && Sys()->key(k); }
bool GetKeyDown(Key k) { return k < Key::Count && Sys() && Sys()->keyDown(k); }
bool GetKeyUp(Key k) { return k < Key::Count && Sys() && Sys()->keyUp(k); }
bool anyKeyDown() { return Sys() && Sys()->anyKeyDown(); }
bool BackPressed() { return Sys() && Sys()->backPressed(); }
bool GetMouseButton(int b) { return IsPointer(b) && Sys() && Sys()->pointerHeld(); }
bool GetMouseButtonDown(int b) { return IsPointer(b) && Sys() && Sys()->pointerDown(); }
bool GetMouseButtonUp(int b) { return IsPointer(b) && Sys() && Sys()->pointerUp(); }
Vec2 mousePosition() { return Sys() ? Sys()->pointerPosition() : Vec2{}; }
bool pressTakenByUi() { return Sys() && Sys()->pressTakenByUi(); }

SwipeSubscription SubscribeSwipe(SwipePhase phase, std::function<void(const Swipe&)> fn, Component* owner) {
  return Sys() ? Sys()->Subscribe(phase, std::move(fn), owner) : SwipeSubscription{};
}
void Unsubscribe(SwipeSubscription& s) {
  // The caller's subscription ends up empty with or without a system.
  if (InputSystem* in = Sys()) in->Unsubscribe(s);
  else s = {};
}
float swipeMinDistance() { return Sys() ? Sys()->swipeMinDistance() : 16.0f; }
void SetSwipeMinDistance(float px) {
  if (InputSystem* in = Sys()) in->SetSwipeMinDistance(px);
}

bool TapAt(Vec2 px) { return Sys() && Sys()->TapAt(px); }
bool TapObject(GameObject* go) { return Sys() && Sys()->TapObject(go); }
bool PressKey(Key k) { return Sys() && Sys()->PressKey(k); }
void PressBack() {
  if (InputSystem* in = Sys()) in->InjectBack();
}
}  // namespace Input

}  // namespace qe
