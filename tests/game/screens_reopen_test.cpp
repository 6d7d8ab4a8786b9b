// Every screen that closes with a clip comes back as it came the first time: open it, close it
// through its closing state, open it again and compare the drawn frames, mid-way and settled.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "game/screens/MenuManager.h"

namespace {

struct Closing {
  std::string screen;
  int state = -1;  // the "state" value of the clip that ends in a_Hide
};

// The state number of the clip that ends the screen with a_Hide (or A_Hide); -1: none.
int ClosingState(const std::string& controller) {
  std::ifstream in(std::string(QUILLORY_ASSETS) + "/animations/" + controller + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  const auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (!j.is_object() || !j.contains("states")) return -1;
  for (const auto& st : j["states"])
    for (const auto& ev : st.value("events", nlohmann::json::array()))
      if (ev.value("method", "") == "a_Hide" || ev.value("method", "") == "A_Hide") return st.value("state", -1);
  return -1;
}

std::vector<uint32_t> Frame(qe::Engine& e) {
  int w = 0, h = 0;
  return qe::ReadFramePixels(e, &w, &h);
}

// Share of pixels that differ by more than a rounding step in some channel.
double Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int sh = 0; sh < 32; sh += 8) {
      const int d = int((a[i] >> sh) & 0xff) - int((b[i] >> sh) & 0xff);
      if (d > 2 || d < -2) {
        ++n;
        break;
      }
    }
  return double(n) / double(a.size());
}

TEST(ScreenReopen, AScreenClosedByItsClipOpensAgainAsItDidTheFirstTime) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_ASSETS;
  o.installers.push_back([](qe::Engine& e) { ASSERT_TRUE(qe::InstallOffscreen(e, 640, 360)); });
  qe::Harness h(o);
  ASSERT_TRUE(h.Load("Menu"));
  h.StepSeconds(1.5);  // the shutter is open on the main menu
  MenuManager* mm = MenuManager::instance.get();
  ASSERT_NE(mm, nullptr);
  // A still background: the main menu's idle loop would differ between the two rounds.
  if (Menu* main = mm->mainMenu.get()) main->Hide();
  h.Step(1);

  // The main menu's own idle motion (its pulsing Play button) would show through the dialogs.
  mm->mainMenu->Hide();
  h.StepSeconds(0.5);

  std::vector<Closing> closing;
  for (auto& [name, ref] : mm->screens)
    if (Menu* m = ref.get())
      if (auto* a = m->gameObject()->GetComponent<qe::Animator>())
        if (const int st = ClosingState(a->controller); st >= 0) closing.push_back({name, st});
  ASSERT_GE(closing.size(), 2u) << "the quit dialog and the processing screen close with a clip";

  for (const Closing& c : closing) {
    SCOPED_TRACE(c.screen);
    Menu* m = mm->GetScreen(c.screen);
    ASSERT_NE(m, nullptr);
    std::vector<uint32_t> firstMid, firstEnd, againMid, againEnd;
    for (int round = 0; round < 2; ++round) {
      m->Show();
      h.Step(6);
      (round == 0 ? firstMid : againMid) = Frame(h.engine());
      h.StepSeconds(1);
      (round == 0 ? firstEnd : againEnd) = Frame(h.engine());
      m->gameObject()->GetComponent<qe::Animator>()->SetInteger("state", c.state);
      ASSERT_TRUE(h.StepUntil([&] { return !m->gameObject()->activeSelf(); }, 120)) << "the closing clip hides it";
      h.StepSeconds(0.5);
    }
    EXPECT_LT(Differing(firstMid, againMid), 0.001) << "mid-way through the opening";
    EXPECT_LT(Differing(firstEnd, againEnd), 0.001) << "once opened";
  }
}

}  // namespace
