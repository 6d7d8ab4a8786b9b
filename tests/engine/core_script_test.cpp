// The script runner testers use, and the harness it shares with the tests.
#include <gtest/gtest.h>

#include "engine/app/Harness.h"
#include "engine/app/Script.h"
#include "support/CoreProbes.h"

namespace {

// Plays script files from the fixtures folder through RunScript and checks how each outcome is
// reported. The return value tells whether the file could be run as a script; a step that fails
// while running still returns true and shows up in result.ok and result.failure. A file that
// cannot be run returns false and explains itself in error.
TEST(Script, RunsItsStepsAndReportsSuccess) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  const int64_t before = h.clock().NowUnixMicros();
  qe::ScriptResult result;
  std::string error;
  ASSERT_TRUE(qe::RunScript(h.engine(), QUILLORY_FIXTURES "/core/scripts/ok.json", {}, result, &error)) << error;
  EXPECT_TRUE(result.ok) << result.failure;
  EXPECT_EQ(h.FindAny("A")->GetComponent<probes::Probe>()->number, 4);
  // One hour moved by hand plus the frames that ran.
  EXPECT_GE(h.clock().NowUnixMicros() - before, int64_t(3600) * 1000000);
}

TEST(Script, AFailedWaitNamesItsStepAndStopsTheScript) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::ScriptResult result;
  std::string error;
  ASSERT_TRUE(qe::RunScript(h.engine(), QUILLORY_FIXTURES "/core/scripts/fails.json", {}, result, &error));
  EXPECT_FALSE(result.ok);
  // rfind with position 0 tests for a prefix. The space after the 2 keeps "step 20" from matching.
  EXPECT_EQ(result.failure.rfind("step 2 ", 0), 0u) << result.failure;
  EXPECT_LT(h.engine().clocks().frame, 100);  // the last step never ran
}

TEST(Script, AFaultyScriptRunsNothing) {
  qe::Harness h(probes::Options());
  qe::ScriptResult result;
  std::string error;
  EXPECT_FALSE(qe::RunScript(h.engine(), QUILLORY_FIXTURES "/core/scenes/Menu.json", {}, result, &error));
  EXPECT_NE(error.find("expected a JSON list"), std::string::npos);
  EXPECT_FALSE(qe::RunScript(h.engine(), "/nonexistent/script.json", {}, result, &error));
}

}  // namespace
