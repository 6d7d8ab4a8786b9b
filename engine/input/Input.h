#pragma once
// Keys, the pointer (mouse left button or the first finger), the platform back key and
// swipes, as the game reads them. The state changes once per frame, in the input phase
// before Update; "Down"/"Up" mean "in this frame".
//
// Positions are drawable pixels, origin top left, y down (what Camera::ScreenToWorldPoint
// takes). A press goes to the UI first; if no widget takes it, the topmost collider under it
// whose object handles taps gets OnMouseDown (see InputSystem.h).
#include <cstdint>
#include <functional>

#include "engine/core/Math.h"
#include "engine/input/Gesture.h"
#include "engine/input/Key.h"

namespace qe {

class Component;
class Engine;
class GameObject;

// Adds the input system to the engine (once; later calls do nothing).
void InstallInput(Engine& engine);

struct SwipeSubscription {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

namespace Input {

// ---- Keys ----
bool GetKey(Key key);      // held
bool GetKeyDown(Key key);  // went down this frame
bool GetKeyUp(Key key);    // went up this frame
bool anyKeyDown();
// Escape on the desktop, the back key on Android: pressed this frame.
bool BackPressed();

// ---- Pointer: button 0 is the mouse's left button or the first finger; others are never down ----
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
Vec2 mousePosition();
// This frame's press was taken by a UI widget (it reached no collider).
bool pressTakenByUi();

// ---- Swipes ----
// `fn` runs for every notification of `phase` until unsubscribed (or until `owner`, when
// given, is destroyed). Subscribing inside a notification takes effect from the next one.
SwipeSubscription SubscribeSwipe(SwipePhase phase, std::function<void(const Swipe&)> fn, Component* owner = nullptr);
void Unsubscribe(SwipeSubscription& subscription);  // clears it; unknown or empty ones are ignored
// Below this many pixels a swipe's direction is "Other": max(16, 0.1 inch) by default.
float swipeMinDistance();
void SetSwipeMinDistance(float pixels);  // 0 or less: back to the default

// ---- Driving input (tests, --script): through the same path as real events ----
// Press at a point now (next input phase), release one frame later.
bool TapAt(Vec2 pixels);
// Tap at the screen point of the centre of the object's collider (its own, else a child's);
// false when it has no simulated collider or no camera shows it. The press takes the real
// path, so something drawn over the object gets it instead.
bool TapObject(GameObject* object);
// Key down now, up one frame later.
bool PressKey(Key key);
void PressBack();

}  // namespace Input

}  // namespace qe
