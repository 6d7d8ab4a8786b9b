// The game manager's authored debug flag reaches the progress store's first-run block.
#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "game/core/GameManager.h"
#include "game/progress/Progress.h"

namespace {

TEST(DebugMode, ClearingProgressOpensEveryLevelOnlyInDebugMode) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  qe::Harness h(o);
  Progress::Clear();  // no game manager yet: not debug
  EXPECT_EQ(Progress::AvailableLevel(3), 1);
  ASSERT_TRUE(h.Load("Menu"));
  GameManager* gm = GameManager::instance.get();
  ASSERT_NE(gm, nullptr);
  EXPECT_FALSE(gm->debugMode) << "the shipped menu scene is not in debug mode";
  Progress::Clear();
  EXPECT_EQ(Progress::AvailableLevel(3), 1);
  gm->debugMode = true;
  Progress::Clear();
  EXPECT_EQ(Progress::AvailableLevel(3), 24);
}

}  // namespace
