// The checking reader and the asset-name rule every reader of data files shares.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/AssetPath.h"
#include "engine/json/DataReader.h"

namespace {

// Feeds small texts to the checking reader, to the animation check and to the asset-name rule, and
// compares the exact fault each one reports. Reading a value of the wrong type does not stop the
// reader: the getter returns its fallback and a fault is added to a list, in reading order, with
// the path to the value. Callers therefore read everything they need first and look at the faults
// afterwards.
TEST(DataReader, ReadsTypedValuesAndNamesThePathOfEachFault) {
  qe::DataReader r = qe::DataReader::FromText("f.json", R"({"a": {"b": [1, "x", 2.5]}, "n": -1e308, "s": 3})");
  ASSERT_TRUE(r.parsed());
  const qe::DataNode b = r.root()["a"]["b"];
  EXPECT_EQ(b[0].Integer(), 1);
  EXPECT_EQ(b[1].Integer(9), 9);
  // 2.5 is a number but not a whole one, so it is refused rather than cut to 2, and the fallback 9
  // comes back. The next line reads the same node as a plain number without a fault.
  EXPECT_EQ(b[2].Integer(9), 9);
  EXPECT_EQ(b[2].Number(), 2.5);
  EXPECT_EQ(r.root()["missing"].Number(4), 4);  // absent: the fallback, quietly
  EXPECT_EQ(r.root()["s"].String("d"), "d");
  // Three of the reads above had the wrong type: "x" and 2.5 as integers, and 3 as a string. The
  // absent key adds nothing, so a missing value and a wrong one can be told apart here.
  ASSERT_EQ(r.faultCount(), 3u);
  EXPECT_EQ(r.faults()[0], "f.json: a/b[1]: expected a whole number, found the string \"x\"");
  EXPECT_EQ(r.faults()[1], "f.json: a/b[2]: expected a whole number, found the number 2.5");
  EXPECT_EQ(r.faults()[2], "f.json: s: expected a string, found the number 3");
  // The value is a valid double but lies outside 0..1, so there is no result instead of a clamped
  // one. This read comes after the count above, which it therefore cannot disturb.
  EXPECT_EQ(r.root()["n"].RequireNumber(0, 1), std::nullopt);
}

TEST(DataReader, RefusesTextThatIsNotJsonAndDuplicatedKeys) {
  EXPECT_EQ(qe::DataReader::FromText("f.json", "{").firstFault(), "f.json: not JSON");
  // The repeated key sits one level down, so the check has to cover nested objects as well as the
  // root. The whole text counts as unparsed; neither of the two values wins.
  qe::DataReader dup = qe::DataReader::FromText("f.json", R"({"a": {"k": 1, "k": 2}})");
  EXPECT_FALSE(dup.parsed());
  EXPECT_EQ(dup.firstFault(), "f.json: key \"k\" appears twice");
  // The first argument is the name used in messages, the second the path that is opened: the fault
  // says g.json and not the full path.
  EXPECT_EQ(qe::DataReader::FromFile("g.json", "/nonexistent/g.json").firstFault(), "g.json: no such file");
}

TEST(DataReader, AnimationFilesWithWrongTypesAreRefusedNeverThrown) {
  struct Case {
    const char* text;
    // A fragment of the expected message, without the file name in front; the loop checks that
    // prefix separately.
    const char* fault;
  };
  // Each text breaks one rule, so the fault can be matched to it. Indexes in the path count from
  // 0: keys[0][1] is the second element of the first key.
  const Case cases[] = {
      {R"({"format": 1, "states": [{"name": "A", "length": "0.3"}]})", "states[0]/length: expected a number"},
      {R"({"format": 1, "states": [{"name": "A", "loop": 1}]})", "states[0]/loop: expected true or false"},
      {R"({"format": 1, "states": [{"name": "A", "next": 3}]})", "states[0]/next: expected a string"},
      {R"({"format": 1, "states": [{"name": 7}]})", "states[0]/name: expected a string"},
      {R"({"format": 1, "states": [{"name": "A", "state": 1.5}]})", "states[0]/state: expected a whole number"},
      {R"({"format": 1, "states": [{"name": "A", "tracks": 5}]})", "states[0]/tracks: expected a list"},
      {R"({"format": 1, "states": [{"name": "A", "tracks": [{"path": 1, "property": "rotation", "keys": [[0, 1]]}]}]})",
       "states[0]/tracks[0]/path: expected a string"},
      {R"({"format": 1, "states": [{"name": "A", "tracks": [{"property": "rotation", "keys": [["0", 1]]}]}]})",
       "states[0]/tracks[0]/keys[0][0]: expected a number"},
      {R"({"format": 1, "states": [{"name": "A", "tracks": [{"property": "scale", "keys": [[0, 1]]}]}]})",
       "states[0]/tracks[0]/keys[0]: a key is [time, x, y]"},
      {R"({"format": 1, "states": [{"name": "A", "tracks": [{"property": "active", "keys": [[0, 1]]}]}]})",
       "states[0]/tracks[0]/keys[0][1]: expected true or false"},
      {R"({"format": 1, "states": [{"name": "A", "events": [{"time": "1", "method": "M"}]}]})",
       "states[0]/events[0]/time: expected a number"},
      {R"({"format": 1, "states": [{"name": "A", "events": [{"time": 1, "method": 2}]}]})",
       "states[0]/events[0]/method: expected a string"},
      {R"({"format": 1, "states": [{"name": "A", "events": [{"time": 1e300, "method": "M"}]}]})",
       "states[0]/events[0]/time: expected a number in 0..1e+06"},
      {R"({"format": 1, "states": [{"name": "A", "events": [{"time": 1, "method": "M", "arg": [1]}]}]})",
       "states[0]/events[0]/arg: expected true, false, a number or a string"},
      {R"({"format": "1", "states": []})", "format: expected a whole number"},
      {R"({"format": 2, "states": []})", "format: expected 1"},
      {R"({"format": 1, "states": [{"name": "A"}], "default": 4})", "default: expected a string"},
      {R"({"format": 1, "states": [{"name": "A"}], "triggers": [{"name": 1, "to": "A"}]})",
       "triggers[0]/name: expected a string"},
      {R"([1, 2])", "expected an object"},
  };
  for (const Case& c : cases) {
    // Adds the JSON text to a failure message; without it a failing check in the loop would not
    // show which case it belongs to.
    SCOPED_TRACE(c.text);
    const std::string fault = qe::CheckAnimationText("animations/T.json", "T", c.text);
    EXPECT_EQ(fault.rfind("animations/T.json: ", 0), 0u) << fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
  // The counterpart of the first case: the length is the number 0.3 here and the string "0.3"
  // there. It guards against a check that refuses everything.
  EXPECT_EQ(qe::CheckAnimationText("animations/T.json", "T", R"({"format": 1, "states": [{"name": "A", "length": 0.3}]})"),
            "");
}

TEST(AssetPath, NamesFromDataStayBelowTheirFolder) {
  struct Case {
    const char* name;
    // Whether a slash may separate folders in the name. "animals/Owl" appears twice to show that
    // this flag alone changes the answer.
    bool subfolders;
    bool ok;
  };
  const Case cases[] = {
      {"animals/Owl", true, true},   {"Level_1_1", false, true},  {"ui/panel", true, true},
      {"animals/Owl", false, false}, {"../secret", true, false},  {"a/../../b", true, false},
      {"/etc/passwd", true, false},  {"", true, false},           {"a//b", true, false},
      {"a\\b", true, false},         {"C:x", true, false},        {"./a", true, false},
      {"a/", true, false},           {"a\nb", true, false},
  };
  // CheckAssetName returns the reason for a refusal, so an empty result means the name is
  // accepted.
  for (const Case& c : cases) EXPECT_EQ(qe::CheckAssetName(c.name, c.subfolders).empty(), c.ok) << c.name;
  EXPECT_EQ(qe::AssetFile("assets", "scenes", "Menu", ".json"), "assets/scenes/Menu.json");
  std::string why;
  // The reason comes back through the optional last argument, since the returned string is
  // reserved for the path.
  EXPECT_EQ(qe::AssetFile("assets", "scenes", "../Menu", ".json", true, &why), "");
  EXPECT_EQ(why, "a \"..\" part in the name");
}

}  // namespace
