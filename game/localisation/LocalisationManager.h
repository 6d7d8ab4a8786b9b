#pragma once
// The string table of every text the player reads, and the language it is read in. The table
// ("localisation.json" among the assets) is loaded when the manager is created; the language is
// the player's stored choice, else the device language when the game offers it, else English.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/json/Json.h"

class LocalisationManager : public qe::Component {
 public:
  // The enumerator names are the codes of the table and of the stored choice.
  enum class Language : int32_t { EN, FR, IT, DE, ES, RU, UK, VI, TR, PT, ZH_CN, JA, KO };
  static constexpr int kLanguageCount = 13;
  static const char* Code(Language l);

  static Language curLang;
  static std::string file;
  static qe::JsonValue itemData;
  static qe::Ref<LocalisationManager> instance;

  std::string defaultFont;  // every localised label's family, except in Vietnamese
  bool EN = true, FR = true, IT = true, DE = true, ES = true, RU = true, UK = true, VI = true, TR = true, PT = true,
       ZH_CN = true, JA = true, KO = true;
  std::vector<std::string> usedLang;  // offered codes, in enumeration order

  void Awake() override;

  // The text of `name` in the current language; a missing key or language reads as the key
  // itself (one log line per key).
  static std::string GetValue(std::string_view name);
  static Language CurLang() { return curLang; }
  static void CurLang(Language l) { curLang = l; }
  // Makes `ln` current and stores it; a code outside the thirteen becomes "EN".
  static void SetLanguage(std::string_view ln);
  static void NextLangugage();
  static void PrevLangugage();
  void UpdateTexts() {}

  // The font a localised label takes now (Vietnamese: the built-in Arial).
  static std::string FontFor(const std::string& defaultFont);
  static std::string CurrentFont();

  // Loads a table text (tests and the manager); false with one log line naming `fileName`.
  static bool LoadTable(const std::string& text, const std::string& fileName);
  // The device language (ISO 639, lower case) as the game's language, before the offer check.
  static Language MapDeviceLanguage(std::string_view iso);

  static void Describe(qe::Reflect<LocalisationManager> r);

 private:
  bool Offered(Language l) const;
  static void Step(int direction);
};
