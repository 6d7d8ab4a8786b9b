#pragma once
// The input system: collects SDL events (or injected ones) between frames and applies them
// in order in the engine's input phase, once per frame.
//
// Taps: a press first goes to the UI handler (the window layer sets it; true = a widget
// took it). Otherwise it is tried on every scene that has colliders, the latest loaded first
// (the level over the menu), through that scene's camera: among the colliders containing the
// point (triggers included) whose object handles taps, the topmost by drawing order gets
// OnMouseDown on every enabled component of its object that overrides it. A collider whose
// own object handles no tap passes it to its body's object; if neither does, it never
// swallows the tap.
//
// Drawing order: `drawOrderOf(object)`, higher on top, ties (and the default, when it is
// unset) to the object created later. The window layer sets it from its sorting layers.
//
// Each physical tap arrives once: SDL turns touches into mouse events (and mice into touches
// on mobile); mouse events from touches and touch events from the mouse are dropped. Only the
// first finger counts.
#include <bitset>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

union SDL_Event;

namespace qe {

class Collider2D;

enum class PointerPhase { Down, Move, Up };

class InputSystem : public System {
 public:
  explicit InputSystem(Engine& engine);
  ~InputSystem() override;
  static InputSystem* Get();  // of the current engine, or null

  void OnInput() override;
  void OnShutdown() override;

  // ---- Feeding events (applied at the next input phase, in order) ----
  void HandleSdlEvent(const SDL_Event& event);
  // Window points to drawable pixels; 0 (the default) asks SDL for the window's size and
  // compares it with Screen::width() / height().
  void SetWindowScale(float sx, float sy);
  void InjectPointerDown(Vec2 px);
  void InjectPointerMove(Vec2 px);
  void InjectPointerUp(Vec2 px);
  void InjectKey(Key key, bool down);
  void InjectBack();
  // Tap helpers: the press waits for a frame after what is queued, the release for the next.
  bool TapAt(Vec2 px);
  bool TapObject(GameObject* object);
  bool PressKey(Key key);

  // ---- Hooks of the window and widget layer ----
  void SetUiPointerHandler(std::function<bool(Vec2 px)> handler) { uiHandler_ = std::move(handler); }
  // Sees every pointer move and release (widgets finish clicks and drags with it).
  void SetUiPointerObserver(std::function<void(PointerPhase, Vec2 px)> observer) { uiObserver_ = std::move(observer); }
  std::function<int(GameObject*)> drawOrderOf;

  // ---- State of this frame ----
  bool key(Key k) const { return held_[size_t(k)]; }
  bool keyDown(Key k) const { return down_[size_t(k)]; }
  bool keyUp(Key k) const { return up_[size_t(k)]; }
  bool anyKeyDown() const { return down_.any(); }
  bool backPressed() const { return back_; }
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerDown() const { return pointerDown_; }
  bool pointerUp() const { return pointerUp_; }
  Vec2 pointerPosition() const { return pointer_; }
  bool pressTakenByUi() const { return takenByUi_; }
  // The object that got OnMouseDown from the latest press, if it still lives.
  GameObject* lastTapTarget() const;
  // The object a press at `px` would reach (no UI asked, nothing delivered).
  GameObject* TapTargetAt(Vec2 px) const;

  // ---- Swipes ----
  SwipeSubscription Subscribe(SwipePhase phase, std::function<void(const Swipe&)> fn, Component* owner);
  void Unsubscribe(SwipeSubscription& s);
  float swipeMinDistance() const;
  void SetSwipeMinDistance(float px) { swipeMin_ = px; }

 private:
  struct Event {
    enum Kind { Down, Move, Up, KeyDown, KeyUp, Back, ReleaseAll };
    Event(Kind k, Vec2 p = {}, Key ky = Key::None, bool later = false) : kind(k), px(p), key(ky), laterFrame(later) {}
    Kind kind;
    Vec2 px;
    Key key;
    bool laterFrame;  // not in the same input phase as the events before it
  };
  struct Sub {
    uint64_t id;
    SwipePhase phase;
    std::function<void(const Swipe&)> fn;
    Handle owner;
    bool hasOwner;
    bool alive;
  };
  enum class Source { None, Mouse, Finger };

  void Queue(Event e) { queue_.push_back(e); }
  void Apply(const Event& e);
  void PressAt(Vec2 px);
  void Fire(SwipePhase phase, Vec2 position, Vec2 previous);
  Vec2 WindowToPixels(uint32_t windowId, float x, float y) const;

  Engine& engine_;
  std::vector<Event> queue_;
  std::bitset<size_t(Key::Count)> held_, down_, up_;
  bool back_ = false;
  bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false, takenByUi_ = false;
  Vec2 pointer_;
  Handle lastTap_;
  // SDL side: which device owns the pointer (checked when events arrive).
  Source source_ = Source::None;
  int64_t finger_ = 0;
  float windowScaleX_ = 0, windowScaleY_ = 0;
  // Swipe being followed.
  Vec2 swipeStart_, swipeLast_;
  bool swiping_ = false;
  float swipeMin_ = 0;
  std::vector<Sub> subs_;
  uint64_t nextSub_ = 1;
  int dispatching_ = 0;
  std::function<bool(Vec2)> uiHandler_;
  std::function<void(PointerPhase, Vec2)> uiObserver_;
};

}  // namespace qe
