// The pagers of the stage and level selections: a swipe turns the page only when it is long
// enough and classed "Left" or "Right"; the ends are damped; a swipe right after another is
// ignored at its end; a swipe that ends on a level button does not start the level.
#include <gtest/gtest.h>

#include "engine/ui/UiSystem.h"
#include "flows/nav_support.h"
#include "game/screens/SwipeStageMenu.h"

using namespace nav_test;

namespace {

struct SwipeCase {
  const char* what;
  int page;        // page before the swipe
  qe::Vec2 delta;  // finger travel in screen pixels
  int expected;    // page after it
};

class StageSwipe : public NavFlow, public ::testing::WithParamInterface<SwipeCase> {
 protected:
  void SetUp() override {
    NavFlow::SetUp();
    ToStages();
    h->StepSeconds(0.6);
  }
  float StripX() const { return stages->stageMenu->transform.localPosition().x; }
};

TEST_P(StageSwipe, EndsOnThePageOfItsLengthAndClass) {
  const SwipeCase c = GetParam();
  stages->curToggle = c.page;
  stages->DoTween();
  h->StepSeconds(1.1);
  ASSERT_FLOAT_EQ(qe::Screen::width(), 1280);  // 1.6 pixels per design unit: a page turns past 363.6 px
  Drag({640, 300}, qe::Vec2{640, 300} + c.delta);
  h->StepSeconds(1.1);
  EXPECT_EQ(stages->curToggle, c.expected);
  EXPECT_NEAR(StripX(), -800.0f * c.expected, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageSwipe,
    ::testing::Values(SwipeCase{"left far enough", 0, {-380, 0}, 1}, SwipeCase{"left too short", 0, {-350, 0}, 0},
                      SwipeCase{"right on the first page", 0, {380, 0}, 0}, SwipeCase{"right", 2, {380, 0}, 1},
                      SwipeCase{"left on the last page", 5, {-380, 0}, 5}, SwipeCase{"up", 2, {0, -420}, 2},
                      SwipeCase{"down", 2, {0, 300}, 2}, SwipeCase{"diagonal", 2, {-390, -390}, 2},
                      SwipeCase{"mostly left", 2, {-400, -100}, 3}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(NavFlow, TheStripFollowsTheFingerAndIsDampedPastEitherEnd) {
  ToStages();
  h->StepSeconds(0.6);
  auto stripDuring = [&](int page, float dx) {
    stages->curToggle = page;
    stages->DoTween();
    h->StepSeconds(1.1);
    const qe::Vec2 from{640, 300};
    input().InjectPointerDown(from);
    h->Step();
    for (int i = 1; i <= 4; ++i) {
      input().InjectPointerMove(from + qe::Vec2{dx * float(i) / 4, 0});
      h->Step();
    }
    const float x = stages->stageMenu->transform.localPosition().x;
    input().InjectPointerUp(from + qe::Vec2{dx, 0});
    h->StepSeconds(1.2);
    return x;
  };
  const float coef = 1.6f;
  EXPECT_NEAR(stripDuring(0, 200), 200 / coef / coef * 0.5f, 0.01f);  // damped before the first page
  EXPECT_NEAR(stripDuring(1, 200), -800 + 200 / coef, 0.01f);
  EXPECT_NEAR(stripDuring(5, -200), -4000 - 200 / coef / coef * 0.5f, 0.01f);  // and past the last
  EXPECT_NEAR(stripDuring(3, -200), -2400 - 200 / coef, 0.01f);
  EXPECT_EQ(stages->curToggle, 3);  // short drags snap back
}

TEST_F(NavFlow, ASecondSwipeWithinHalfASecondIsIgnoredAtItsEnd) {
  ToStages();
  h->StepSeconds(0.6);
  Drag({900, 300}, {500, 300}, 4);
  EXPECT_EQ(stages->curToggle, 1);
  Drag({900, 300}, {500, 300}, 4);  // 0.1 s later
  EXPECT_EQ(stages->curToggle, 1);
  h->StepSeconds(1.1);
  // Not re-centred either: the strip stays where the finger left it.
  EXPECT_NEAR(stages->stageMenu->transform.localPosition().x, -800 - 400 / 1.6f, 0.01f);
  h->StepSeconds(0.5);
  Drag({900, 300}, {500, 300}, 4);  // the cooldown is over
  EXPECT_EQ(stages->curToggle, 2);
}

TEST_F(NavFlow, ALevelPageTurnsAtItsOwnWidthAndASwipeEndingOnAButtonStartsNoLevel) {
  OpenLevels(1, 3);
  ToLevels(1);
  // A page is 1000 units here: 454.5 px turn it, 420 do not.
  Drag({900, 200}, {480, 200});
  h->StepSeconds(1.1);
  EXPECT_EQ(levels->curToggle, 0);
  Drag({900, 200}, {420, 200});
  h->StepSeconds(1.1);
  EXPECT_EQ(levels->curToggle, 1);
  Drag({400, 200}, {880, 200});
  h->StepSeconds(1.1);
  EXPECT_EQ(levels->curToggle, 0);
  // Pressed on level 2, dragged away and back, released on it.
  qe::Vec2 at;
  ASSERT_TRUE(qe::Ui::ScreenCenter(h->Find("Canvas/LevelsMenu/Strip/Page0/Level2"), at));
  input().InjectPointerDown(at);
  h->Step();
  for (float dx : {-60.0f, -120.0f, -60.0f, 0.0f}) {
    input().InjectPointerMove(at + qe::Vec2{dx, 0});
    h->Step();
  }
  input().InjectPointerUp(at);
  h->StepSeconds(1.5);
  EXPECT_TRUE(levels->onScene);
  EXPECT_FALSE(gm->inLevel);
  // A plain tap still starts it.
  ASSERT_TRUE(h->Tap("Canvas/LevelsMenu/Strip/Page0/Level2"));
  ASSERT_TRUE(h->StepUntil([&] { return Universe::instance && Universe::instance->canTap; }, 120));
  EXPECT_EQ(gm->currentLevel, 2);
}

}  // namespace
