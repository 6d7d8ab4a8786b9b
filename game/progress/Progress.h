#pragma once
// Everything the player earns, read and written straight through the key-value store: no
// instance, no cache, so every screen sees the latest value. A property is a pair of static
// overloads, `Progress::Coins()` to read and `Progress::Coins(v)` to write; each is one store
// read or write.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

class Progress {
 public:
  Progress() = delete;

  // ---- First run and erase ----
  // First-run block (when "started" is 0), then the debug opener when the game is in debug mode.
  static void Init();
  // Resets the achievements, erases every key of the store, then runs Init.
  static void Clear();

  // ---- Counters the economy spends and earns ----
  static int32_t Coins();  // may be negative: callers check prices before spending
  static void Coins(int32_t value);
  static int32_t Spins();
  static void Spins(int32_t value);
  static int32_t CurrProgress();
  static void CurrProgress(int32_t value);
  static int32_t AdsCount();
  static void AdsCount(int32_t value);
  static int32_t RewardedAds1Count();
  static void RewardedAds1Count(int32_t value);
  static int32_t RewardedAds2Count();
  static void RewardedAds2Count(int32_t value);
  static int32_t AdsFreeCount();
  static void AdsFreeCount(int32_t value);
  static int32_t CurrentTrail();  // 0 = no trail
  static void CurrentTrail(int32_t value);

  // ---- Skins ("trail" is the only type in use) ----
  // The number of the next skin to unlock: unlocked count + 1.
  static int32_t GetCurrentSkin(std::string_view type);
  static int32_t PreviewNextSkin(std::string_view type);
  // Raises the unlocked count, marks that skin unlocked and returns its number.
  static int32_t UnlockNextSkin(std::string_view type);
  static void SetSkinUnlocked(std::string_view type, int32_t skin);
  static int32_t GetSkinUnlocked(std::string_view type, int32_t skin);
  // "Used" 1 means unlocked and not put on yet (shown as new).
  static void SetSkinNotUsed(std::string_view type, int32_t skin);
  static void SetSkinUsed(std::string_view type, int32_t skin);
  static int32_t GetSkinUsed(std::string_view type, int32_t skin);

  // ---- Flags and settings ----
  static bool Rated();
  static void Rated(bool value);
  static int32_t RatedSkiped();
  static void RatedSkiped(int32_t value);
  static int32_t Notification();
  static void Notification(int32_t value);
  static std::string Lang();
  static void Lang(std::string_view value);
  static bool IsAlarmyAvailable();
  static void IsAlarmyAvailable(bool value);
  static bool GetAward(int32_t i);
  static void SetAward(int32_t i);
  static int32_t GetCounter(std::string_view name);
  static void SetCounter(std::string_view name);  // adds 1

  // ---- Values kept in the static mirrors below as well ----
  // The Energy and Alarmy setters keep the last value read or written when given a negative one.
  static int32_t Energy();
  static void Energy(int32_t value);
  static int32_t Alarmy();
  static void Alarmy(int32_t value);
  static std::string Time();
  static void Time(std::string_view value);
  static std::string Time0();
  static void Time0(std::string_view value);
  static std::string Time1();
  static void Time1(std::string_view value);
  static std::string Time2();
  static void Time2(std::string_view value);
  static int32_t God();
  static void God(int32_t value);

  // Last value read or written; empty at each boot (reset with the engine's statics).
  static int32_t energy;
  static int32_t alarmy;
  static std::string time;
  static std::string time0;
  static std::string time1;
  static std::string time2;
  static int32_t god;

  // ---- Stored moments ----
  // Stores now + `minutes` under `name` as the culture's date-and-time text.
  static void SetTimer(std::string_view name, double minutes);
  // Time left until the moment stored under `name`; never negative. A missing, empty or
  // unreadable text (written under other regional settings, damaged) counts as passed: zero.
  static std::chrono::microseconds GetTimer(std::string_view name);

  // ---- Level results ----
  // Opens level + 1 with `open`; raises stars, best score and progress flag, never lowers them.
  static void SaveLevel(int32_t stage, int32_t level, int32_t open, int32_t s1, int32_t s2, int32_t s3,
                        int32_t bestScore, int32_t coins);
  // `value`: "open" (1 for level 1 whatever is stored), "star1", "star2", "star3", "score",
  // "coins"; anything else reads 0.
  static int32_t LoadLevel(int32_t stage, int32_t level, std::string_view value);
  // Stars of levels 1..100 of a stage; stage 0: of stages 1..9.
  static int32_t CalculateStars(int32_t stage);
  static int32_t TotalStars(int32_t stage);
  // Open levels 1..100 of a stage (at least 1).
  static int32_t AvailableLevel(int32_t stage);
  // Open levels of stages 1..5, minus 4 (so 1 on a fresh store).
  static int32_t GetAvailable();
  // Levels 1..24: level 1 open, the rest closed, no stars, no best score.
  static void InitStage(int32_t stage);
  // Debug: levels 1..24 open, stars and best score cleared.
  static void OpenStage(int32_t stage);
  static void OpenAllProgress();  // OpenStage for stages 1..6
};
