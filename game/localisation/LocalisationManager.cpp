/*
 * Parses the JSON table into a map keyed by text name, with one slot per language, and answers
 * lookups from that map rather than from the JSON. Awake fills the map first, then settles curLang
 * from the stored code or the device language. GetValue and the font choice read curLang at the
 * time of the call, so a change of language shows at a label's next refresh. The map, the reported
 * keys and curLang are static, so lookups need no instance.
 */
#include "game/localisation/LocalisationManager.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/store/PlayerPrefs.h"

LocalisationManager::Language LocalisationManager::curLang = LocalisationManager::Language::RU;
std::string LocalisationManager::file;
qe::JsonValue LocalisationManager::itemData;
qe::Ref<LocalisationManager> LocalisationManager::instance;

namespace {

using Language = LocalisationManager::Language;
constexpr int kCount = LocalisationManager::kLanguageCount;
// The order must match the Language enumerators, because an enumerator's value is the index here,
// in Entry and in the flags of Offered.
constexpr const char* kCodes[kCount] = {"EN", "FR", "IT", "DE", "ES", "RU", "UK", "VI", "TR", "PT", "ZH_CN", "JA", "KO"};
constexpr const char* kFileName = "localisation.json";

// The parsed table, one text per language (empty: missing); looked up on every label refresh.
struct Entry {
  std::array<std::string, kCount> texts;
  // Tells a text that is present but empty from a missing one: the first is returned as it is, the
  // second falls back to the key.
  std::array<bool, kCount> present{};
};
std::map<std::string, Entry, std::less<>>& Table() {
  static std::map<std::string, Entry, std::less<>> table;
  return table;
}
// Keys already reported missing, so a label refreshed every frame logs once.
std::set<std::string, std::less<>>& Reported() {
  static std::set<std::string, std::less<>> reported;
  return reported;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace

const char* LocalisationManager::Code(Language l) {
  const int i = int(l);
  return i >= 0 && i < kCount ? kCodes[i] : "EN";
}

bool LocalisationManager::LoadTable(const std::string& text, const std::string& fileName) {
  // Clearing the reported keys along with the table lets a key that the new table lacks be logged
  // again.
  Table().clear();
  Reported().clear();
  file = text;
  itemData = qe::JsonValue();
  std::string error;
  std::optional<qe::JsonValue> parsed = qe::JsonValue::Parse(text, &error);
  if (!parsed) {
    qe::Log::Error(fileName + ": not JSON: " + error);
    return false;
  }
  const qe::JsonValue loc = (*parsed)["Localisation"];
  if (!parsed->IsObject() || !loc.IsObject()) {
    qe::Log::Error(fileName + ": Localisation: missing or not an object");
    return false;
  }
  // Set only once the shape is accepted, so itemData stays a default value after either early
  // return, while file keeps the rejected text.
  itemData = *parsed;
  // The first wrong value is named; the rest of the table still serves.
  std::string firstFault;
  for (const std::string& key : loc.Keys()) {
    const qe::JsonValue entry = loc[key];
    if (!entry.IsObject()) {
      if (firstFault.empty()) firstFault = "Localisation/" + key + ": not an object of texts";
      continue;
    }
    // Creates the entry even when none of its texts proves usable; GetValue then finds the key but
    // no present language, and returns the name.
    Entry& e = Table()[key];
    for (int i = 0; i < kCount; ++i) {
      const qe::JsonValue v = entry[kCodes[i]];
      // A null value is skipped without counting as a fault, which leaves that language absent.
      if (v.IsNull()) continue;
      if (!v.IsString()) {
        if (firstFault.empty()) firstFault = "Localisation/" + key + "/" + kCodes[i] + ": not a text";
        continue;
      }
      e.texts[size_t(i)] = v.AsString();
      e.present[size_t(i)] = true;
    }
  }
  if (!firstFault.empty()) {
    qe::Log::Error(fileName + ": " + firstFault);
    return false;
  }
  return true;
}

std::string LocalisationManager::GetValue(std::string_view name) {
  const auto& table = Table();
  auto it = table.find(name);
  const size_t lang = size_t(curLang);
  if (it != table.end() && lang < size_t(kCount) && it->second.present[lang]) return it->second.texts[lang];
  // The second member is true only when the name is newly inserted, so the warning gives the
  // language current at that moment and is not repeated after a switch to another one.
  if (Reported().insert(std::string(name)).second)
    qe::Log::Warn(std::string(kFileName) + ": no text for \"" + std::string(name) + "\" in " + Code(curLang));
  return std::string(name);
}

// Codes are compared whole, so "uk" gives UK, while "en" or a longer tag such as "pt-BR" falls
// through to EN.
LocalisationManager::Language LocalisationManager::MapDeviceLanguage(std::string_view iso) {
  struct Map {
    const char* iso;
    Language lang;
  };
  static constexpr Map kMap[] = {{"ru", Language::RU}, {"be", Language::RU}, {"uk", Language::UK},
                                 {"es", Language::ES}, {"pt", Language::PT}, {"de", Language::DE},
                                 {"it", Language::IT}, {"fr", Language::FR}, {"ko", Language::KO},
                                 {"vi", Language::VI}, {"tr", Language::TR}, {"zh", Language::ZH_CN},
                                 {"ja", Language::JA}};
  for (const Map& m : kMap)
    if (iso == m.iso) return m.lang;
  return Language::EN;
}

void LocalisationManager::SetLanguage(std::string_view ln) {
  Language chosen = Language::EN;
  // Index 0 is EN, already the default, so the search can start at 1.
  for (int i = 1; i < kCount; ++i)
    if (ln == kCodes[i]) chosen = Language(i);
  curLang = chosen;
  qe::PlayerPrefs::SetString("lang", Code(chosen));
}

bool LocalisationManager::Offered(Language l) const {
  const bool flags[kCount] = {EN, FR, IT, DE, ES, RU, UK, VI, TR, PT, ZH_CN, JA, KO};
  return flags[int(l)];
}

void LocalisationManager::Awake() {
  instance = this;
  std::string text;
  const std::string path = qe::Engine::Current()->options().assetsDir + "/" + kFileName;
  if (ReadFile(path, text)) LoadTable(text, kFileName);
  else {
    // An empty but valid table replaces whatever an earlier load left, so each lookup returns its
    // key.
    LoadTable("{\"Localisation\": {}}", kFileName);
    qe::Log::Error(std::string(kFileName) + ": cannot be read");
  }
  usedLang.clear();
  for (int i = 0; i < kCount; ++i)
    if (Offered(Language(i))) usedLang.emplace_back(kCodes[i]);
  // A stored choice wins even over a language the scene no longer offers.
  const std::string stored = qe::PlayerPrefs::GetString("lang");
  if (!stored.empty()) {
    SetLanguage(stored);
    return;
  }
  const Language device = MapDeviceLanguage(qe::Platform::Language());
  // The device's language is not written to the store, so while no choice is stored the next start
  // asks the device again.
  curLang = Offered(device) ? device : Language::EN;
}

void LocalisationManager::Step(int direction) {
  LocalisationManager* m = instance.get();
  if (!m || m->usedLang.empty()) return;
  const std::string_view cur = Code(curLang);
  for (size_t i = 0; i < m->usedLang.size(); ++i) {
    if (m->usedLang[i] != cur) continue;
    const size_t n = m->usedLang.size();
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 13
    // languages, a step back from 0 gives (0 + 13 - 1) % 13 = 12, and a step forward from 12 gives
    // 13 % 13 = 0.
    const size_t next = direction > 0 ? (i + 1) % n : (i + n - 1) % n;
    SetLanguage(m->usedLang[next]);
    return;
  }
}

void LocalisationManager::NextLangugage() { Step(+1); }
void LocalisationManager::PrevLangugage() { Step(-1); }

std::string LocalisationManager::FontFor(const std::string& font) {
  return curLang == Language::VI ? std::string("Arial.ttf") : font;
}

std::string LocalisationManager::CurrentFont() {
  LocalisationManager* m = instance.get();
  return FontFor(m ? m->defaultFont : std::string());
}

void LocalisationManager::Describe(qe::Reflect<LocalisationManager> r) {
  QE_FIELD(r, defaultFont);
  QE_FIELD(r, EN);
  QE_FIELD(r, FR);
  QE_FIELD(r, IT);
  QE_FIELD(r, DE);
  QE_FIELD(r, ES);
  QE_FIELD(r, RU);
  QE_FIELD(r, UK);
  QE_FIELD(r, VI);
  QE_FIELD(r, TR);
  QE_FIELD(r, PT);
  QE_FIELD(r, ZH_CN);
  QE_FIELD(r, JA);
  QE_FIELD(r, KO);
  QE_METHOD(r, UpdateTexts);
  r.Static(&instance).Static(&file).Static(&itemData);
}
