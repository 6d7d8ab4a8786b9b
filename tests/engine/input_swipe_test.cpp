// Swipes: start, every move and end with positions and the direction class; subscriptions.
#include <cmath>

#include "engine/physics_support.h"

using namespace qe;
using physics_test::PhysicsTest;

namespace {

// Drives the pointer by injected events, one engine step at a time, and records what the swipe
// subscriptions report. The fixture subscribes to start, move and end and appends each
// notification to one list, so the tests can check order, positions and direction together. Drag
// produces a complete gesture; tests that need an unusual order inject the events themselves.
struct Seen {
  SwipePhase phase;
  Vec2 start, position;
  std::string direction;
};

class SwipeTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The subscription order matters: subs_[1] is the one for moves, and a test below unsubscribes
    // it by that index.
    for (SwipePhase p : {SwipePhase::Start, SwipePhase::Move, SwipePhase::End})
      subs_.push_back(Input::SubscribeSwipe(p, [this](const Swipe& s) {
        seen_.push_back({s.phase, s.start, s.position, s.directionName()});
      }));
  }
  // Press, move in `steps` frames along the line, release at its end.
  void Drag(Vec2 from, Vec2 to, int steps = 4) {
    input().InjectPointerDown(from);
    engine().Step(1);
    for (int i = 1; i <= steps; ++i) {
      // At i == steps the factor is 1, so the last move already reaches the end and the release
      // there adds no further move. With 4 steps over 40 px the pointer stops at 10, 20, 30 and
      // 40.
      input().InjectPointerMove(from + (to - from) * (float(i) / float(steps)));
      engine().Step(1);
    }
    input().InjectPointerUp(to);
    engine().Step(1);
  }
  std::vector<Seen> seen_;
  std::vector<SwipeSubscription> subs_;
};

struct DirectionCase {
  const char* expected;
  Vec2 delta;  // pixels, y down
};

// SwipeTest already brings the gtest base class, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class SwipeDirections : public SwipeTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(SwipeDirections, EndsWithItsClass) {
  const DirectionCase& c = GetParam();
  const Vec2 from{640, 360};
  Drag(from, from + c.delta);
  ASSERT_GE(seen_.size(), 3u);
  EXPECT_EQ(seen_.front().phase, SwipePhase::Start);
  EXPECT_EQ(seen_.back().phase, SwipePhase::End);
  EXPECT_EQ(seen_.back().direction, c.expected);
  EXPECT_EQ(seen_.back().start, from);
  EXPECT_EQ(seen_.back().position, from + c.delta);
  int moves = 0;
  for (const Seen& s : seen_) moves += s.phase == SwipePhase::Move;
  EXPECT_EQ(moves, 4);  // one per move of the pointer
}

// Eight directions share the circle in sectors of 45°, so the border between right and up-right
// lies at 22.5°, about 414.2 px up for 1000 px across; the two steep cases sit on either side of
// it. Negative y is up. The index goes into the test name because "Right" and "UpRight" occur
// twice and gtest needs unique names.
INSTANTIATE_TEST_SUITE_P(
    Classes, SwipeDirections,
    ::testing::Values(DirectionCase{"Right", {400, 0}}, DirectionCase{"Left", {-400, 30}},
                      DirectionCase{"Up", {0, -300}}, DirectionCase{"Down", {-20, 300}},
                      DirectionCase{"UpRight", {200, -200}}, DirectionCase{"UpLeft", {-200, -180}},
                      DirectionCase{"DownRight", {150, 160}}, DirectionCase{"DownLeft", {-250, 250}},
                      // 22.4° above the horizontal is still right, 22.6° is up-right.
                      DirectionCase{"Right", {1000, -412.1f}}, DirectionCase{"UpRight", {1000, -416.3f}},
                      DirectionCase{"Other", {10, 4}}),  // shorter than the minimum distance
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.expected; });

TEST_F(SwipeTest, ProgressIsOtherUntilFarEnoughAndATapIsNoSwipe) {
  EXPECT_FLOAT_EQ(Input::swipeMinDistance(), 16);  // 96 dpi: the 16 px floor
  Drag({100, 100}, {100, 100});
  EXPECT_TRUE(seen_.empty());  // pressed and released in place: a tap

  Drag({100, 100}, {140, 100}, 4);  // 10 px a move
  std::vector<std::string> dirs;
  for (const Seen& s : seen_) dirs.push_back(s.direction);
  // Six notifications: the start, four moves and the end. At 10 px the distance is below the 16 px
  // minimum, so the class is still Other; from 20 px on it is Right.
  EXPECT_EQ(dirs, (std::vector<std::string>{"Other", "Other", "Right", "Right", "Right", "Right"}));

  // The floor follows the density.
  seen_.clear();
  Screen::Set(1280, 720, 400);
  // 40 px at 400 dpi is a tenth of an inch. At 96 dpi that would be 9.6 px, which is below the 16
  // px floor.
  EXPECT_FLOAT_EQ(Input::swipeMinDistance(), 40);
  // An explicit distance replaces the one derived from density: the 6 px drag that follows would
  // be Other under the 40 px minimum.
  Input::SetSwipeMinDistance(5);
  Drag({100, 100}, {100, 106}, 1);
  EXPECT_EQ(seen_.back().direction, "Down");
}

// No pointer move is injected. The release lies 300 px from the press, so a move is reported
// before the end, and handlers that track position through moves do not miss the final jump.
TEST_F(SwipeTest, ReleasedWhereItNeverMovedStillMovesThenEnds) {
  input().InjectPointerDown({0, 0});
  input().InjectPointerUp({-300, 0});
  engine().Step(1);
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].phase, SwipePhase::Start);
  EXPECT_EQ(seen_[1].phase, SwipePhase::Move);
  EXPECT_EQ(seen_[2].phase, SwipePhase::End);
  EXPECT_EQ(seen_[2].direction, "Left");
}

TEST_F(SwipeTest, UnsubscribedAndOwnerlessHandlersStopHearing) {
  Input::Unsubscribe(subs_[1]);  // no more moves
  // Unsubscribe also clears the handle it is given, so the handle tests false afterwards.
  EXPECT_FALSE(subs_[1]);
  GameObject* pager = Make("Pager", {0, 0});
  auto* owner = pager->AddComponent<physics_test::TapProbe>();
  int owned = 0;
  // The returned handle is dropped, so this subscription ends through its owner: once pager is
  // destroyed, the second drag leaves the count at 1.
  Input::SubscribeSwipe(SwipePhase::End, [&owned](const Swipe&) { ++owned; }, owner);
  // A handler that subscribes another one: the new one hears from the next notification.
  int late = 0;
  SwipeSubscription adder = Input::SubscribeSwipe(SwipePhase::Start, [&late](const Swipe&) {
    Input::SubscribeSwipe(SwipePhase::Start, [&late](const Swipe&) { ++late; });
  });
  Drag({0, 0}, {300, 0});
  EXPECT_EQ(seen_.size(), 2u);  // start and end only
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(late, 0);
  // The handler added during the first drag stays subscribed and hears the second start, which
  // makes late 1. Removing the adder keeps that drag from adding another.
  Input::Unsubscribe(adder);
  Destroy(pager);
  engine().Step(1);
  Drag({0, 0}, {300, 0});
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(late, 1);
}

TEST_F(SwipeTest, GesturesFollowThePointerEvenWhenTheUiTookThePress) {
  // Returning true claims the press for the UI. The swipe must be reported all the same.
  input().SetUiPointerHandler([](Vec2) { return true; });
  std::vector<PointerPhase> ui;
  input().SetUiPointerObserver([&ui](PointerPhase p, Vec2) { ui.push_back(p); });
  Drag({600, 300}, {100, 300}, 2);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().direction, "Left");
  // Two moves and the release reach the observer. The press is not among them; it went to the
  // handler above.
  EXPECT_EQ(ui, (std::vector<PointerPhase>{PointerPhase::Move, PointerPhase::Move, PointerPhase::Up}));
}

}  // namespace
