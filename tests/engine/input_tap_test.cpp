// Taps reach the topmost tap-handling collider under the pointer, after the UI; keys, the
// back key and each physical tap once from SDL's doubled events.
#include <SDL.h>

#include "engine/physics_support.h"

using namespace qe;
using physics_test::Heard;
using physics_test::PhysicsTest;
using physics_test::TapProbe;

namespace {

class TapTest : public PhysicsTest {
 protected:
  GameObject* Tappable(const std::string& name, Vec2 pos, Vec2 size = {2, 2}) {
    GameObject* go = Make(name, pos);
    Box(go, size);
    go->AddComponent<TapProbe>();
    return go;
  }
  int Taps(GameObject* go) { return go->GetComponent<TapProbe>()->taps; }
  // Press now, release next frame, and run both frames.
  void Tap(Vec2 world) {
    ASSERT_TRUE(Input::TapAt(Pixel(world)));
    engine().Step(2);
  }
};

TEST_F(TapTest, APressOnOverlappingCollidersReachesOnlyTheTopmost) {
  GameObject* under = Tappable("Under", {0, 0});
  GameObject* over = Tappable("Over", {0.5f, 0});  // created later: drawn on top by default
  Tap({0.2f, 0});
  EXPECT_EQ(Taps(over), 1);
  EXPECT_EQ(Taps(under), 0);
  Tap({-0.8f, 0});  // only Under is there
  EXPECT_EQ(Taps(under), 1);
  // The drawing order decides once the window layer says it.
  input().drawOrderOf = [under](GameObject* go) { return go == under ? 5 : 0; };
  Tap({0.2f, 0});
  EXPECT_EQ(Taps(under), 2);
  EXPECT_EQ(Taps(over), 1);
  EXPECT_EQ(input().lastTapTarget(), under);
  Tap({5, 3});  // nothing there
  EXPECT_EQ(Taps(under) + Taps(over), 3);
}

TEST_F(TapTest, CollidersWithoutATapHandlerNeverSwallowATap) {
  GameObject* owl = Tappable("Owl", {0, 0});
  GameObject* deadLine = Make("DeadLine", {0, 0});  // later, so on top, but deaf to taps
  Box(deadLine, {6, 6})->SetTrigger(true);
  GameObject* coin = Make("Coin", {0, 0});
  Circle(coin, 2)->SetTrigger(true);
  Tap({0, 0});
  EXPECT_EQ(Taps(owl), 1);
  // A trigger that does handle taps is tappable like anything else.
  coin->AddComponent<TapProbe>();
  Tap({0, 0});
  EXPECT_EQ(Taps(coin), 1);
  EXPECT_EQ(Taps(owl), 1);
  // A disabled handler does not count, and an object turned off is not there.
  coin->GetComponent<TapProbe>()->SetEnabled(false);
  Tap({0, 0});
  EXPECT_EQ(Taps(owl), 2);
  owl->SetActive(false);
  Tap({0, 0});
  EXPECT_EQ(Heard().size(), 3u);
}

TEST_F(TapTest, TheUiTakesThePressFirst) {
  GameObject* owl = Tappable("Owl", {0, 0});
  bool takes = true;
  Vec2 seen{-1, -1};
  input().SetUiPointerHandler([&](Vec2 px) {
    seen = px;
    return takes;
  });
  ASSERT_TRUE(Input::TapAt(Pixel({0, 0})));
  engine().Step(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::pressTakenByUi());
  EXPECT_EQ(seen, Pixel({0, 0}));
  EXPECT_EQ(Taps(owl), 0);
  engine().Step(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  takes = false;
  Tap({0, 0});
  EXPECT_EQ(Taps(owl), 1);
}

TEST_F(TapTest, TapObjectAimsAtTheCollidersCentreThroughTheRealPath) {
  GameObject* crate = Make("Crate", {3, -2});
  Box(crate, {1, 1})->SetOffset({1, 1});
  crate->AddComponent<TapProbe>();
  EXPECT_TRUE(Input::TapObject(crate));
  engine().Step(1);
  EXPECT_EQ(Taps(crate), 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_NEAR(Input::mousePosition().x, Pixel({4, -1}).x, 1e-3f);
  engine().Step(1);
  EXPECT_FALSE(Input::GetMouseButton(0));
  // Two taps asked for at once take a frame each, press then release.
  EXPECT_TRUE(Input::TapObject(crate));
  EXPECT_TRUE(Input::TapObject(crate));
  engine().Step(4);
  EXPECT_EQ(Taps(crate), 3);
  // Covered by something that handles taps, the object does not get it.
  Tappable("Lid", {4, -1}, {3, 3});
  EXPECT_TRUE(Input::TapObject(crate));
  engine().Step(2);
  EXPECT_EQ(Taps(crate), 3);
  GameObject* bare = Make("Bare", {0, 0});
  EXPECT_FALSE(Input::TapObject(bare));
  EXPECT_FALSE(Input::TapObject(nullptr));
}

TEST_F(TapTest, ALaterSceneIsTriedFirstThroughItsOwnCameraAndChildCollidersTapTheirBody) {
  ASSERT_TRUE(harness().Load("TapMenu"));
  ASSERT_TRUE(engine().LoadScene("TapLevel", LoadSceneMode::Additive));
  engine().Step(1);
  GameObject* owl = harness().Find("Owl");
  GameObject* button = harness().Find("MenuButton");
  ASSERT_TRUE(owl && button);
  const Vec2 centre{640, 360};
  ASSERT_TRUE(Input::TapAt(centre));
  engine().Step(2);
  EXPECT_EQ(Taps(owl), 1);  // the level's owl, through the level camera at x = 100
  EXPECT_EQ(Taps(button), 0);
  EXPECT_TRUE(Input::TapObject(owl));
  engine().Step(2);
  EXPECT_EQ(Taps(owl), 2);
  ASSERT_TRUE(Input::TapAt({640 + 72 * 1.5f, 360}));  // off the owl, on the menu button
  engine().Step(2);
  EXPECT_EQ(Taps(button), 1);
}

// ---- SDL events -----------------------------------------------------------------------------

SDL_Event MouseButton(bool down, int x, int y, Uint32 which) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = which;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, float x, float y, SDL_TouchID touch, SDL_FingerID finger) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event KeyEvent(bool down, SDL_Keycode k, int repeat = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = k;
  e.key.repeat = Uint8(repeat);
  return e;
}

TEST_F(TapTest, EachPhysicalTapArrivesOnceFromTouchOrMouse) {
  GameObject* owl = Tappable("Owl", {0, 0});
  input().SetWindowScale(1, 1);
  // A phone: the finger, and the mouse events SDL makes of it.
  input().HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 1, 7));
  input().HandleSdlEvent(MouseButton(true, 640, 360, SDL_TOUCH_MOUSEID));
  input().HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 1, 8));  // a second finger
  engine().Step(1);
  EXPECT_EQ(Taps(owl), 1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  input().HandleSdlEvent(Finger(SDL_FINGERUP, 0.1f, 0.1f, 1, 8));  // not the pointer
  engine().Step(1);
  EXPECT_TRUE(Input::GetMouseButton(0));
  input().HandleSdlEvent(Finger(SDL_FINGERUP, 0.5f, 0.5f, 1, 7));
  input().HandleSdlEvent(MouseButton(false, 640, 360, SDL_TOUCH_MOUSEID));
  engine().Step(1);
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // A desktop: the mouse, and the touch events SDL makes of it.
  input().HandleSdlEvent(MouseButton(true, 640, 360, 0));
  input().HandleSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, SDL_MOUSE_TOUCHID, 0));
  input().HandleSdlEvent(MouseButton(false, 640, 360, 0));  // a quick click: both in one frame
  input().HandleSdlEvent(Finger(SDL_FINGERUP, 0.5f, 0.5f, SDL_MOUSE_TOUCHID, 0));
  engine().Step(1);
  EXPECT_EQ(Taps(owl), 2);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(1));
  // High-DPI window: points are scaled to drawable pixels.
  input().SetWindowScale(2, 2);
  input().HandleSdlEvent(MouseButton(true, 320, 180, 0));
  input().HandleSdlEvent(MouseButton(false, 320, 180, 0));
  engine().Step(1);
  EXPECT_EQ(Taps(owl), 3);
  EXPECT_EQ(Input::mousePosition(), (Vec2{640, 360}));
}

TEST_F(TapTest, KeysAndTheBackKey) {
  input().InjectKey(Key::A, true);
  engine().Step(1);
  EXPECT_TRUE(Input::GetKeyDown(Key::A));
  EXPECT_TRUE(Input::GetKey(Key::A));
  EXPECT_TRUE(Input::anyKeyDown());
  EXPECT_FALSE(Input::BackPressed());
  engine().Step(1);
  EXPECT_FALSE(Input::GetKeyDown(Key::A));
  EXPECT_TRUE(Input::GetKey(Key::A));
  input().InjectKey(Key::A, false);
  engine().Step(1);
  EXPECT_TRUE(Input::GetKeyUp(Key::A));
  EXPECT_FALSE(Input::GetKey(Key::A));

  // SDL: repeats are not presses; Escape and Android's back are the back key.
  input().HandleSdlEvent(KeyEvent(true, SDLK_ESCAPE));
  engine().Step(1);
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  input().HandleSdlEvent(KeyEvent(true, SDLK_ESCAPE, 1));
  engine().Step(1);
  EXPECT_FALSE(Input::BackPressed());
  input().HandleSdlEvent(KeyEvent(false, SDLK_ESCAPE));
  input().HandleSdlEvent(KeyEvent(true, SDLK_AC_BACK));
  input().HandleSdlEvent(KeyEvent(true, SDLK_RETURN));
  input().HandleSdlEvent(KeyEvent(true, SDLK_7));
  engine().Step(1);
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_TRUE(Input::GetKeyDown(Key::Back));
  EXPECT_TRUE(Input::GetKeyDown(Key::Enter));
  EXPECT_TRUE(Input::GetKeyDown(Key::Digit7));
  engine().Step(1);
  EXPECT_FALSE(Input::BackPressed());

  // The driver's press spans two frames; the back key counts in the first.
  EXPECT_TRUE(Input::PressKey(KeyFromName("esc")));
  engine().Step(1);
  EXPECT_TRUE(Input::BackPressed());
  EXPECT_TRUE(Input::GetKey(Key::Escape));
  engine().Step(1);
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  Input::PressBack();
  engine().Step(1);
  EXPECT_TRUE(Input::BackPressed());
}

TEST(KeyNames, RoundTripAndAliases) {
  for (size_t i = 1; i < size_t(Key::Count); ++i) EXPECT_EQ(KeyFromName(KeyName(Key(i))), Key(i)) << KeyName(Key(i));
  EXPECT_EQ(KeyFromName("space"), Key::Space);
  EXPECT_EQ(KeyFromName("Return"), Key::Enter);
  EXPECT_EQ(KeyFromName("5"), Key::Digit5);
  EXPECT_EQ(KeyFromName("Backquote"), Key::None);
  EXPECT_EQ(KeyFromName(""), Key::None);
}

}  // namespace
