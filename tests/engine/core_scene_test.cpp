// Scene files: validation messages, the canonical layout, loading and unloading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/app/Harness.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/time/Routine.h"
#include "support/CoreProbes.h"
#include "support/TempFolder.h"

namespace {

// One row of the table below: a scene text with a single fault and the error it must produce. Rows
// are filled by position, so the order of these fields matters.
struct BadScene {
  // Only printed when a row fails, to tell which one it was.
  const char* what;
  const char* text;
  // Compared as a whole, so any change of wording in the compiler needs the same change here. The
  // parts are file, object path, field and problem, with "-" standing in where no object or field
  // applies.
  const char* message;
};

// Each faulty file names the file, the object path, the field and what is wrong.
const BadScene kBad[] = {
    {"not JSON", R"({"format": 1, "objects": [)", "T.json: -: -: not JSON (byte 27)"},
    {"format", R"({"format": 2, "objects": []})", "T.json: -: format: expected 1"},
    {"unknown component", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "T.json: A: components[0]: type: unknown component type \"Nope\""},
    {"unknown field", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "lable": "x"}]}]})",
     "T.json: A: Probe.lable: unknown field"},
    {"wrong type", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "number": "7"}]}]})",
     "T.json: A: Probe.number: expected an integer, got a string"},
    {"int overflow",
     R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "number": 3000000000}]}]})",
     "T.json: A: Probe.number: out of range: 3000000000"},
    {"authored range", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "number": 1001}]}]})",
     "T.json: A: Probe.number: out of range -1000..1000: 1001"},
    {"non-finite float", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "scale": 1e40}]}]})",
     "T.json: A: Probe.scale: out of range: 1e+40"},
    {"duplicated key",
     R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "number": 1, "number": 2}]}]})",
     "T.json: objects/components: number: duplicated key"},
    {"dangling reference",
     R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "target": "@ghost"}]}]})",
     "T.json: A: Probe.target: no object \"@ghost\""},
    {"dangling child path",
     R"({"format": 1, "objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "target": "@a/Nope"}]}]})",
     "T.json: A: Probe.target: no object \"@a/Nope\""},
    {"missing prefab", R"({"format": 1, "objects": [{"prefab": "Ghost", "name": "G"}]})",
     "T.json: G: prefab: no prefab \"Ghost\""},
    {"override matching nothing", R"({"format": 1, "objects": [{"prefab": "Crate", "set": {"Body:Probe.label": "x"}}]})",
     "T.json: Crate: set.Body:Probe.label: no object \"Body\" in prefab \"Crate\""},
    {"override of a missing field", R"({"format": 1, "objects": [{"prefab": "Crate", "set": {"Probe.colour": 1}}]})",
     "T.json: Crate: set.Probe.colour: no field Probe.colour in prefab \"Crate\""},
    {"duplicate id", R"({"format": 1, "objects": [{"id": "x", "name": "A"}, {"id": "x", "name": "B"}]})",
     "T.json: B: id: duplicate id \"x\""},
    {"bound call to a missing method",
     R"({"format": 1, "objects": [{"id": "b", "name": "B", "components": [{"type": "Caller", "onClick": [{"target": "@b", "method": "Fly"}]}]}]})",
     "T.json: B: Caller.onClick: [0]: no method \"Fly\" on \"B\""},
    {"bound call with a wrong argument",
     R"({"format": 1, "objects": [{"id": "a", "name": "A", "components": [{"type": "Probe"}, {"type": "Caller", "onClick": [{"target": "@a", "method": "SetLabel", "arg": 3}]}]}]})",
     "T.json: A: Caller.onClick: [0]: method \"SetLabel\" of Probe takes string, given int"},
    {"unknown object key", R"({"format": 1, "objects": [{"name": "A", "postion": [1, 2]}]})",
     "T.json: A: postion: unknown key"},
};

// Empty on purpose: it only carries the table row to the test body.
class SceneErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(SceneErrors, AreReportedWithTheirExactMessage) {
  // No harness is built here, so the Probe and Caller types have to be registered by hand.
  // Otherwise their rows would stop at an unknown component type.
  probes::Register();
  // The cache supplies the Crate prefab that the override rows build on. The two literals are
  // joined by the preprocessor stage's string concatenation, so the macro must expand to a string
  // literal.
  qe::TemplateCache cache(QUILLORY_FIXTURES "/core");
  std::string error;
  // The text is passed in directly; "T.json" serves as the name that opens each message.
  auto t = qe::TemplateCache::Compile("T.json", GetParam().text, false, &cache, &error);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(error, GetParam().message) << GetParam().what;
}

// Every row of kBad becomes a test of its own, so a new fault is covered by adding a row.
INSTANTIATE_TEST_SUITE_P(All, SceneErrors, ::testing::ValuesIn(kBad));

// A null target means "no object" and compiles, unlike "@ghost" in the table, which names an
// object that is not there. No cache is passed because the text uses no prefab.
TEST(Scenes, ExplicitNullIsAValidReference) {
  probes::Register();
  std::string error;
  auto t = qe::TemplateCache::Compile(
      "T.json", R"({"format": 1, "objects": [{"name": "A", "components": [{"type": "Probe", "target": null}]}]})",
      false, nullptr, &error);
  EXPECT_NE(t, nullptr) << error;
}

// In Broken, object A is fine and only B is faulty, so finding A afterwards would mean the scene
// had been created in part.
TEST(Scenes, AFaultySceneCreatesNothingAndTheGameGoesOn) {
  const test_support::TempFolder folder("quillory-faulty-assets");
  const std::string dir = folder.path();
  std::filesystem::create_directories(dir + "/scenes");
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before it is loaded.
  std::ofstream(dir + "/scenes/Broken.json") << R"({"format": 1, "objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Probe", "target": "@nobody"}]}]})";
  std::ofstream(dir + "/scenes/Fine.json") << R"({"format": 1, "objects": [{"name": "Ok", "components": [{"type": "Probe", "label": "ok"}]}]})";
  auto opts = probes::Options();
  opts.assetsDir = dir;
  qe::Harness h(opts);
  std::vector<std::string> errors;
  // The sink keeps a reference to the local errors list and copies each message out of the view it
  // is handed.
  qe::Log::SetSink([&](qe::LogLevel l, std::string_view s) {
    if (l == qe::LogLevel::Error) errors.emplace_back(s);
  });
  EXPECT_FALSE(qe::SceneManager::LoadScene("Broken", qe::LoadSceneMode::Additive));
  EXPECT_FALSE(qe::SceneManager::LoadScene("Missing", qe::LoadSceneMode::Additive));
  // The sink must go before the test ends: errors is declared after the harness and so is
  // destroyed first, and a later error would be written into a dead list.
  qe::Log::SetSink(nullptr);
  // A frame passes so that a load wrongly left in the queue would have the chance to create its
  // objects.
  h.Step();
  EXPECT_EQ(h.Find("A"), nullptr);
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Broken").IsValid());
  // Each failed load logs exactly one error. The text is searched, not compared, because more may
  // surround the part that matters.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Broken.json: B: Probe.target: no object \"@nobody\""), std::string::npos);
  EXPECT_TRUE(h.Load("Fine"));
  EXPECT_NE(h.Find("Ok"), nullptr);
}

TEST(Scenes, AReloadParsesNothing) {
  qe::Harness h(probes::Options());
  auto& cache = h.engine().templates();
  std::string error;
  // Taken before either load, so both loads and the last look-up must share this one template.
  auto first = cache.Scene("Level", &error);
  ASSERT_TRUE(h.Load("Level"));
  ASSERT_TRUE(h.Load("Level"));
  EXPECT_EQ(cache.Scene("Level", &error), first);  // the same compiled template
}

TEST(Scenes, AdditiveLoadCompletesBeforeTheNextFrameAndUnloadReportsDoneAFrameLater) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Menu"));
  ASSERT_TRUE(qe::SceneManager::LoadScene("Level", qe::LoadSceneMode::Additive));
  // The handle is valid as soon as the load is requested, but the scene holds no findable objects
  // until the next frame.
  qe::Scene level = qe::SceneManager::GetSceneByName("Level");
  EXPECT_TRUE(level.IsValid());
  EXPECT_FALSE(level.isLoaded());
  EXPECT_EQ(h.Find("LevelRoot"), nullptr);
  h.Step();
  EXPECT_TRUE(level.isLoaded());
  EXPECT_NE(h.Find("LevelRoot"), nullptr);
  EXPECT_TRUE(qe::SceneManager::SetActiveScene(level));
  // New objects without a parent go to the active scene, so making Level active decides where this
  // one lands.
  EXPECT_EQ(qe::CreateGameObject("Spawned")->sceneId(), level.id);

  // Unloading runs over two frames: look-ups fail at once, the objects are freed at the end of the
  // first frame, and the operation reports done after the second.
  qe::AsyncOperation op = qe::SceneManager::UnloadSceneAsync("Level");
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Level").IsValid());  // out of look-ups at once
  EXPECT_EQ(h.Find("LevelRoot"), nullptr);
  EXPECT_FALSE(op.isDone());
  h.Step();
  EXPECT_FALSE(op.isDone());  // objects freed at the end of this frame...
  h.Step();
  EXPECT_TRUE(op.isDone());  // ...done from the next one
  EXPECT_NE(h.Find("Menu"), nullptr);
}

TEST(Scenes, ALoadOfANameBeingUnloadedWaitsForTheUnload) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Menu"));
  ASSERT_TRUE(qe::SceneManager::LoadScene("Level", qe::LoadSceneMode::Additive));
  h.Step();
  // A handle to the first LevelRoot tells it apart from the second one, which has the same name.
  qe::ObjRef old(h.Find("LevelRoot"));
  auto op = qe::SceneManager::UnloadSceneAsync("Level");
  ASSERT_TRUE(qe::SceneManager::LoadScene("Level", qe::LoadSceneMode::Additive));
  // The unload alone takes two frames, as the test above shows, so three leave room for the
  // waiting load to follow it.
  h.Step(3);
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(old);
  ASSERT_NE(h.Find("LevelRoot"), nullptr);
  // Scenes are counted one by one because a look-up by name would return a single scene even if
  // two were loaded.
  int levels = 0;
  for (int i = 0; i < qe::SceneManager::sceneCount(); ++i)
    levels += qe::SceneManager::GetSceneAt(i).name() == "Level";
  EXPECT_EQ(levels, 1);
}

TEST(Scenes, BackgroundLoadIsPolledUntilDone) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Menu"));
  qe::AsyncOperation op = qe::SceneManager::LoadSceneAsync("Level");
  EXPECT_FALSE(op.isDone());
  int frames = 0;
  // The limit of 100 frames turns a load that never completes into a failed check instead of a
  // hang.
  while (!op.isDone() && frames < 100) {
    h.Step();
    ++frames;
  }
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed());
  EXPECT_EQ(frames, 3);  // deterministic: the same frame every run
  EXPECT_NE(h.Find("LevelRoot"), nullptr);
  // Called without a mode, the background load adds to what is loaded; Menu stays.
  EXPECT_NE(h.Find("Menu"), nullptr);
  qe::AsyncOperation missing = qe::SceneManager::LoadSceneAsync("NoSuchScene");
  // A missing scene is done at once, so a loop waiting on isDone ends. Callers have to look at
  // failed() to tell this from success.
  EXPECT_TRUE(missing.isDone());
  EXPECT_TRUE(missing.failed());
}

TEST(Scenes, TheFormatterWritesOneCanonicalLayout) {
  // Each pair of keys checked below is in the opposite order here: objects before format, name
  // before id, number and type before label's place.
  const char* messy =
      R"({"objects":[{"children":[],"components":[{"number":2,"type":"Probe","label":"x"}],"name":"A","id":"a"}],"format":1})";
  std::string once, twice;
  ASSERT_TRUE(qe::FormatSceneText(messy, once));
  ASSERT_TRUE(qe::FormatSceneText(once, twice));
  // Formatting its own output changes nothing, so a file already in the canonical layout stays as
  // it is.
  EXPECT_EQ(once, twice);
  // The order is read from text positions, which works because each of these keys occurs once in
  // the sample.
  EXPECT_LT(once.find("\"format\""), once.find("\"objects\""));
  EXPECT_LT(once.find("\"id\""), once.find("\"name\""));
  EXPECT_LT(once.find("\"type\""), once.find("\"label\""));
  std::string out;
  // Text that is not JSON is refused with false.
  EXPECT_FALSE(qe::FormatSceneText("{nope", out));
}

}  // namespace
