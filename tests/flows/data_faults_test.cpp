// Data files are outside input: a faulty one is refused with one line naming the file and the
// place, and the game (or the script run) goes on or ends cleanly, never aborts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Menu.h"
#include "game/screens/MenuManager.h"
#include "support/LinkedAssets.h"
#include "support/TempFolder.h"

namespace {

// Collects log lines for as long as it lives. The sink holds this object's address, so it must not
// be copied or moved, and the destructor clears the sink instead of restoring an earlier one, so
// two captures cannot be nested.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    qe::Log::SetSink([this](qe::LogLevel, std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { qe::Log::SetSink(nullptr); }
  bool Has(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(DataFaults, AnAnimationWithAWrongTypeIsRefusedWithOneLineAndTheGameStillBoots) {
  test_support::LinkedAssets assets;
  // Only the first length is a quoted number; the second state is valid. That is why the expected
  // message points at states[0]/length.
  assets.Write("animations/QuitMenu.json", R"({"format": 1, "default": "Open", "states": [
    {"name": "Open", "state": 0, "length": "0.3"}, {"name": "Close", "state": 1, "length": 0.25}]})");
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = assets.path();
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  // Declared before the harness so that it hears the loading, and, being destroyed after it, also
  // whatever is logged at shutdown.
  LogCapture log;
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Preloader"));
  ASSERT_TRUE(h.StepUntil(
      [] {
        MenuManager* m = MenuManager::instance.get();
        return m && m->mainMenu && m->mainMenu->onScene;
      },
      300));
  // The quit screen wakes its animator when it first shows: refused, it shows without motion.
  MenuManager::instance->quitMenu->Show();
  h.Step(30);
  EXPECT_TRUE(MenuManager::instance->quitMenu->onScene);
  EXPECT_TRUE(log.Has("animations/QuitMenu.json: states[0]/length: expected a number, found the string \"0.3\""));
}

// Runs the real program through the shell and returns its exit code, with its error output in err.
// The arguments are pasted into the command as they are, so they must not need quoting.
int RunGame(const std::string& args, std::string& err) {
  test_support::TempFolder out("quillory-run");
  const std::string errFile = out.File("stderr");
  const std::string cmd = std::string(QUILLORY_BINARY_DIR) + "/quillory " + args + " 2>" + errFile;
  const int status = std::system(cmd.c_str());
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  err = ss.str();
  // -1 stands for a command that did not exit normally, so it cannot be mistaken for the 1 the
  // test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataFaults, AScriptStepOfTheWrongTypeEndsTheRunWithExitOneNamingTheStep) {
  struct Case {
    const char* step;
    const char* expect;
  };
  // Each step is wrong in one place, and the message must give the path to it: {"tap": ["a", 1]}
  // fails at tap[0], while an empty tap fails at tap itself.
  const Case cases[] = {
      {R"({"wait_frames": "30"})", "step 2/wait_frames: expected a whole number, found the string \"30\""},
      {R"({"tap": []})", "step 2/tap: expected a point [x, y], found []"},
      {R"({"tap": ["a", 1]})", "step 2/tap[0]: expected a number, found the string \"a\""},
      {R"({"tap_object": 7})", "step 2/tap_object: expected a string, found the number 7"},
      {R"({"wait_seconds": -1})", "step 2/wait_seconds: expected a number in 0..86400"},
      {R"({"call": {"object": "GameManager"}})", "step 2/call/method: missing (expected a string)"},
      {R"({"wait_active": "X", "timeout": "5"})", "step 2/timeout: expected a number"},
      {R"(42)", "step 2: expected a step object, found 42"},
  };
  test_support::TempFolder dir("quillory-script");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const std::string script = dir.File("s.json");
    // A valid step goes first, so the faulty one is step 2, counted from one. The temporary stream
    // is closed at the end of this statement, so the file is complete before the game reads it.
    std::ofstream(script) << "[{\"wait_frames\": 1}, " << c.step << "]";
    std::string err;
    EXPECT_EQ(RunGame("--headless --save-dir " + dir.File("save") + " --script " + script, err), 1);
    EXPECT_NE(err.find(script + ": " + c.expect), std::string::npos) << err;
  }
}

}  // namespace
