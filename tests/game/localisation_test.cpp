// The string table and the language: the shipped table holds every key the game asks for in
// all thirteen languages; a faulty table is one log line and labels show their keys; the
// language comes from the stored choice, else the device when offered, else English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/level_support.h"
#include "game/localisation/LocalisationButton.h"
#include "game/localisation/LocalisationManager.h"
#include "game/localisation/LocalisedText.h"

namespace fs = std::filesystem;
using Lang = LocalisationManager::Language;

namespace {

// These codes are also the property names inside each table entry, so a language left out here
// goes unchecked by the table test.
const char* kCodes[] = {"EN", "FR", "IT", "DE", "ES", "RU", "UK", "VI", "TR", "PT", "ZH_CN", "JA", "KO"};

// Keys named by scene data: label IDs and the achievement and notification key fields.
void CollectKeys(const nlohmann::json& j, const std::string& where, std::set<std::string>& keys) {
  // Fields whose string value is itself a table key. A new key-holding field in scene data has to
  // be added here, or the table test will not ask for its keys.
  static const std::set<std::string> kKeyFields = {"localised_Name", "localised_Description", "title_ID_localised",
                                                   "descriptions_ID_localised"};
  if (j.is_object()) {
    // An ID counts only when the same object names its type as LocalisedText, so IDs belonging to
    // other components are not mistaken for keys.
    if (j.value("type", "") == "LocalisedText" && j.contains("ID") && j["ID"].is_string()) keys.insert(j["ID"]);
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (kKeyFields.count(it.key()) && it->is_string() && !it->get<std::string>().empty()) keys.insert(*it);
      // A "set" object maps property paths to values. A path ending in LocalisedText.ID carries a
      // key in its value, which the type check above cannot see because no "type" stands beside
      // it.
      if (it.key() == "set" && it->is_object())
        for (auto s = it->begin(); s != it->end(); ++s)
          if (s.key().ends_with("LocalisedText.ID") && s->is_string()) keys.insert(*s);
      // Descends into every member, including those just examined, so keys are found at any depth.
      CollectKeys(*it, where, keys);
    }
  } else if (j.is_array()) {
    for (const auto& e : j) CollectKeys(e, where, keys);
  }
}

TEST(LocalisationTable, HoldsEveryKeyAskedForInEveryLanguageInKeyOrder) {
  const fs::path assets(QUILLORY_ASSETS);
  std::set<std::string> keys;
  size_t files = 0;
  for (const char* dir : {"scenes", "prefabs"})
    for (const auto& e : fs::recursive_directory_iterator(assets / dir))
      if (e.path().extension() == ".json") {
        std::ifstream in(e.path());
        CollectKeys(nlohmann::json::parse(in), e.path().string(), keys);
        ++files;
      }
  // Guards against a wrong asset directory: with few or no files read, the key loop below would
  // pass having checked next to nothing.
  ASSERT_GT(files, 5u);
  ASSERT_TRUE(keys.count("play")) << "no label found in the menu prefabs";
  // A plain list, one key per line, adds to what the JSON scan found. Blank lines and lines
  // starting with # are skipped, and the set absorbs duplicates.
  std::ifstream list(fs::path(QUILLORY_FIXTURES).parent_path() / "game" / "localisation_requested_keys.txt");
  ASSERT_TRUE(list.good());
  for (std::string line; std::getline(list, line);)
    if (!line.empty() && line[0] != '#') keys.insert(line);

  std::ifstream in(assets / "localisation.json");
  const nlohmann::json table = nlohmann::json::parse(in)["Localisation"];
  for (const std::string& key : keys) {
    // Must be an ASSERT: the table is const, and nlohmann's operator[] on a const object requires
    // the key to exist.
    ASSERT_TRUE(table.contains(key)) << "missing key " << key;
    for (const char* code : kCodes) {
      const auto& v = table[key];
      // The contains test comes first for the same reason as above. EXPECT lets one run report
      // every missing language rather than only the first.
      EXPECT_TRUE(v.contains(code) && v[code].is_string() && !v[code].get<std::string>().empty())
          << key << " has no " << code;
    }
  }
  std::vector<std::string> order;
  for (auto it = table.begin(); it != table.end(); ++it) order.push_back(it.key());
  std::vector<std::string> raw;  // the file's own order (nlohmann sorts objects)
  std::ifstream again(assets / "localisation.json");
  for (std::string line; std::getline(again, line);)
    if (line.rfind("    \"", 0) == 0) raw.push_back(line.substr(5, line.find('"', 5) - 5));
  EXPECT_EQ(raw, order) << "keys are kept in alphabetical order, one block each";
}

class Localisation : public ::testing::Test {
 protected:
  void SetUp() override {
    h = level_test::MakeHarness();
    // Every log line is copied into the fixture, as the view handed to the sink may not outlive
    // the call.
    qe::Log::SetSink([this](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    qe::Log::SetSink(nullptr);
    qe::Platform::SetLanguageOverride("");
  }
  // A manager woken with these languages offered (all when empty).
  LocalisationManager* Manager(std::vector<Lang> offered = {}) {
    qe::GameObject* go = qe::CreateGameObject("LocalisationManager");
    // Kept inactive while the component is added and its flags are set, so that the manager wakes
    // at SetActive(true) with the final offer.
    go->SetActive(false);
    auto* m = go->AddComponent<LocalisationManager>();
    if (!offered.empty()) {
      // The order must match the numeric values of Language, because the loop below indexes this
      // array with int(l).
      bool* flags[] = {&m->EN, &m->FR, &m->IT, &m->DE, &m->ES, &m->RU, &m->UK,
                       &m->VI, &m->TR, &m->PT, &m->ZH_CN, &m->JA, &m->KO};
      for (bool* f : flags) *f = false;
      for (Lang l : offered) *flags[int(l)] = true;
    }
    go->SetActive(true);
    return m;
  }
  size_t LinesWith(std::string_view s) const {
    size_t n = 0;
    // Adds one per matching line, however often the text occurs within it.
    for (const std::string& l : lines) n += l.find(s) != std::string::npos;
    return n;
  }
  std::unique_ptr<qe::Harness> h;
  std::vector<std::string> lines;
};

struct DetectCase {
  const char* device;
  const char* stored;
  std::vector<Lang> offered;
  Lang expected;
  const char* storedAfter;
};

TEST_F(Localisation, TheLanguageComesFromTheChoiceElseTheDeviceWhenOfferedElseEnglish) {
  const std::vector<Lang> all;
  const DetectCase cases[] = {
      {"be", "", {Lang::EN, Lang::RU}, Lang::RU, ""},   // Belarusian reads Russian
      {"be", "", {Lang::EN, Lang::FR}, Lang::EN, ""},   // unless Russian is not offered
      {"ja", "", {Lang::EN, Lang::DE}, Lang::EN, ""},
      {"zh", "", all, Lang::ZH_CN, ""},
      {"pt_BR", "", all, Lang::PT, ""},
      {"nl", "", all, Lang::EN, ""},
      {"fr", "XX", all, Lang::EN, "EN"},                // an unknown stored code is rewritten
      {"fr", "RU", {Lang::EN, Lang::FR}, Lang::RU, "RU"},  // a stored choice beats the offer
      {"en", "ZH_CN", all, Lang::ZH_CN, "ZH_CN"},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " / " + c.stored);
    qe::Platform::SetLanguageOverride(c.device);
    // Device and stored choice are both set before the manager is made, since it settles the
    // language as it wakes. Setting them in each case also wipes what the case before left behind.
    qe::PlayerPrefs::SetString("lang", c.stored);
    Manager(c.offered);
    EXPECT_EQ(LocalisationManager::curLang, c.expected);
    EXPECT_EQ(qe::PlayerPrefs::GetString("lang"), c.storedAfter);
  }
}

TEST_F(Localisation, NextAndPreviousStepThroughTheOfferedLanguages) {
  LocalisationManager* m = Manager({Lang::EN, Lang::FR, Lang::DE});
  EXPECT_EQ(m->usedLang, (std::vector<std::string>{"EN", "FR", "DE"}));
  LocalisationManager::SetLanguage("DE");
  // DE is the last of the three offered, so the next one wraps to EN.
  LocalisationManager::NextLangugage();
  EXPECT_EQ(LocalisationManager::curLang, Lang::EN);
  LocalisationManager::SetLanguage("DE");
  LocalisationManager::PrevLangugage();
  EXPECT_EQ(LocalisationManager::curLang, Lang::FR);
  LocalisationManager::PrevLangugage();
  LocalisationManager::PrevLangugage();
  EXPECT_EQ(LocalisationManager::curLang, Lang::DE);  // wraps round
  EXPECT_EQ(qe::PlayerPrefs::GetString("lang"), "DE");
  LocalisationManager::SetLanguage("RU");  // not offered: the arrows change nothing
  LocalisationManager::NextLangugage();
  LocalisationManager::PrevLangugage();
  EXPECT_EQ(LocalisationManager::curLang, Lang::RU);
  Manager({Lang::KO});
  // With one language offered, stepping wraps straight back to it.
  LocalisationManager::SetLanguage("KO");
  LocalisationManager::NextLangugage();
  EXPECT_EQ(LocalisationManager::curLang, Lang::KO);
}

TEST_F(Localisation, LabelsFollowTheLanguageWithArialInVietnamese) {
  LocalisationManager* m = Manager();
  m->defaultFont = "DejaVu Sans";
  LocalisationManager::SetLanguage("DE");
  qe::GameObject* go = qe::CreateGameObject("Label");
  // Inactive until the ID is set, because the label reads its key when it is enabled.
  go->SetActive(false);
  auto* text = go->AddComponent<qe::Text>();
  auto* label = go->AddComponent<LocalisedText>();
  label->ID = "play";
  go->SetActive(true);
  EXPECT_EQ(text->text, "Spielen");
  EXPECT_EQ(text->font, "DejaVu Sans");
  LocalisationManager::SetLanguage("VI");
  h->Step();
  EXPECT_EQ(text->text, "Spielen");  // refreshed when enabled, not every frame
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(text->text, "Chơi");
  EXPECT_EQ(text->font, "Arial.ttf");
  // With onUpdate set, a single frame refreshes the label without toggling the object, and the
  // font returns from Arial to the manager's default.
  label->onUpdate = true;
  LocalisationManager::SetLanguage("JA");
  h->Step();
  EXPECT_EQ(text->text, "プレイ");
  EXPECT_EQ(text->font, "DejaVu Sans");
  // The language arrows' label shows the code, every frame.
  qe::GameObject* code = qe::CreateGameObject("Code");
  code->SetActive(false);
  auto* codeText = code->AddComponent<qe::Text>();
  code->AddComponent<LocalisationButton>();
  code->SetActive(true);
  LocalisationManager::SetLanguage("ZH_CN");
  h->Step();
  EXPECT_EQ(codeText->text, "ZH_CN");
}

TEST_F(Localisation, AMissingKeyReadsAsItselfWithOneLogLine) {
  Manager();
  EXPECT_EQ(LocalisationManager::GetValue("no_such_key"), "no_such_key");
  EXPECT_EQ(LocalisationManager::GetValue("no_such_key"), "no_such_key");
  // The second lookup must add no line; a label with onUpdate set would otherwise log on every
  // frame.
  EXPECT_EQ(LinesWith("no_such_key"), 1u);
}

TEST_F(Localisation, AFaultyTableIsOneLineNamingItAndLabelsShowTheirKeys) {
  Manager();
  // The entries below hold only FR texts, so the current language has to be FR for their faults to
  // matter to the lookup.
  LocalisationManager::SetLanguage("FR");
  struct Case {
    const char* text;
    const char* fault;
  } cases[] = {
      {"{not json", "not JSON"},
      {R"({"Strings": {}})", "Localisation"},
      {R"({"Localisation": [1, 2]})", "Localisation"},
      {R"({"Localisation": {"play": {"FR": 5}}})", "play/FR"},
      {R"({"Localisation": {"play": "Jouer"}})", "play"},
      {R"({"Localisation": {"play": {"FR": null}}})", nullptr},  // a missing text, not a fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Leaves only the lines of the coming load to be counted.
    lines.clear();
    // The second argument is the name expected at the front of the log line; the table itself
    // comes from the text.
    LocalisationManager::LoadTable(c.text, "localisation.json");
    if (c.fault) {
      // Stops here on an empty list, since lines[0] is read next.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("localisation.json: "), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
    }
    // Getting the key back also shows that no text from the previously loaded table survives a
    // faulty load.
    EXPECT_EQ(LocalisationManager::GetValue("play"), "play");
  }
  // A fault in one entry leaves the others readable.
  LocalisationManager::LoadTable(R"({"Localisation": {"ok": {"FR": "OK"}, "play": {"FR": 5}}})", "localisation.json");
  EXPECT_EQ(LocalisationManager::GetValue("ok"), "OK");
}

}  // namespace
