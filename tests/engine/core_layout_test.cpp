// The engine's house rules that the compiler does not check: module includes point one way,
// and a class registered before its base stops the program instead of losing the base's fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "engine/core/Component.h"

namespace fs = std::filesystem;

namespace {

// module -> modules its files include
std::map<std::string, std::set<std::string>> ModuleArrows() {
  const fs::path engine = fs::path(QUILLORY_ASSETS).parent_path() / "engine";
  const std::regex include(R"re(^\s*#include\s+"engine/([a-z0-9_]+)/)re");
  std::map<std::string, std::set<std::string>> arrows;
  for (const auto& entry : fs::recursive_directory_iterator(engine)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".inl") continue;
    const std::string module = fs::relative(entry.path(), engine).begin()->string();
    arrows[module];
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, include) && m[1] != module) arrows[module].insert(m[1]);
  }
  return arrows;
}

TEST(EngineLayout, CoreIsTheBaseAndNoTwoModulesIncludeEachOther) {
  const auto arrows = ModuleArrows();
  ASSERT_TRUE(arrows.count("core"));
  EXPECT_TRUE(arrows.at("core").empty()) << "core includes " << *arrows.at("core").begin();
  // Depth-first search for a cycle; the message names one.
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::string cycle;
  std::function<void(const std::string&)> visit = [&](const std::string& m) {
    state[m] = 1;
    path.push_back(m);
    if (auto it = arrows.find(m); it != arrows.end())
      for (const std::string& next : it->second) {
        if (!cycle.empty()) break;
        if (state[next] == 1) {
          for (const auto& p : path) cycle += p + " -> ";
          cycle += next;
        } else if (state[next] == 0) {
          visit(next);
        }
      }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto& [m, _] : arrows)
    if (state[m] == 0 && cycle.empty()) visit(m);
  EXPECT_EQ(cycle, "");
}

struct OrphanBase : qe::Component {
  int baseField = 0;
  static void Describe(qe::Reflect<OrphanBase> r) { QE_FIELD(r, baseField); }
};
struct Orphan : OrphanBase {};

TEST(EngineLayoutDeathTest, RegisteringAClassBeforeItsBaseStopsWithBothNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto registerOrphan = [] { qe::Register<Orphan, OrphanBase>("Orphan"); };
  EXPECT_DEATH(registerOrphan(), "Register<Orphan>: its base class .*OrphanBase.* is not registered");
}

}  // namespace
