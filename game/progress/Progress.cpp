/*
 * Turns progress calls into reads and writes of string keys in PlayerPrefs. Per-level keys are
 * assembled from stage, item and level by ReadLevel and WriteLevel, while the star and open-level
 * counts rewrite the tail of one key in place. Some properties also copy their value into static
 * mirrors. Init writes the first-run values once, guarded by "started", and Clear erases that key
 * before calling Init so that the block runs again. Timers are kept as end moments in text, and
 * the time left is worked out at each read.
 */
#include "game/progress/Progress.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"
#include "game/core/GameManager.h"
#include "game/services/SocialManager.h"

using qe::PlayerPrefs::GetInt;
using qe::PlayerPrefs::GetString;
using qe::PlayerPrefs::SetInt;
using qe::PlayerPrefs::SetString;

int32_t Progress::energy = 0;
int32_t Progress::alarmy = 0;
std::string Progress::time;
std::string Progress::time0;
std::string Progress::time1;
std::string Progress::time2;
int32_t Progress::god = 0;

namespace {

// A key built on the stack: the star count reads 2,700 of them.
class Key {
 public:
  Key& Add(std::string_view s) {
    // Text that does not fit is cut at the end of the buffer instead of running past it.
    const size_t n = s.size() < sizeof(buf_) - len_ ? s.size() : sizeof(buf_) - len_;
    s.copy(buf_ + len_, n);
    len_ += n;
    return *this;
  }
  Key& Add(int32_t v) {
    // to_chars writes no terminator, so the length is taken from the end pointer it returns, and
    // view() carries that length.
    len_ = static_cast<size_t>(std::to_chars(buf_ + len_, buf_ + sizeof(buf_), v).ptr - buf_);
    return *this;
  }
  size_t size() const { return len_; }
  // Meant for a length taken earlier from size(); the next Add then overwrites the old tail.
  void Truncate(size_t len) { len_ = len; }
  std::string_view view() const { return {buf_, len_}; }

 private:
  char buf_[64];  // "stage_" + int + "_bestScoreLevel" + int fits with room to spare
  size_t len_ = 0;
};

// "stage_<stage>_<what>Level<level>"
int32_t ReadLevel(int32_t stage, std::string_view what, int32_t level) {
  Key k;
  k.Add("stage_").Add(stage).Add("_").Add(what).Add("Level").Add(level);
  return GetInt(k.view());
}

void WriteLevel(int32_t stage, std::string_view what, int32_t level, int32_t value) {
  Key k;
  k.Add("stage_").Add(stage).Add("_").Add(what).Add("Level").Add(level);
  SetInt(k.view(), value);
}

// The type may be of any length here, as the result is not held to the 64 bytes of Key. For
// example, "skinUsed_", "trail" and 3 give "skinUsed_trail_3".
std::string SkinKey(std::string_view prefix, std::string_view type, int32_t skin) {
  Key n;
  n.Add(skin);
  std::string key;
  key.reserve(prefix.size() + type.size() + 1 + n.size());
  key.append(prefix).append(type).append("_").append(n.view());
  return key;
}

// This spelling is the one in the store; changing it would make saved unlock counts read as
// missing.
std::string UnlockedKey(std::string_view type) { return std::string("unloked_skin_").append(type); }

// The menu scene's authored flag; before the game manager exists the game is not in debug mode.
bool DebugMode() { return GameManager::instance && GameManager::instance->debugMode; }

constexpr int32_t kLevelsCounted = 100;  // results are looked up this far, whatever a stage holds
constexpr int32_t kLevelsPerStage = 24;

// Stage and level loops go through one key whose tail is rewritten.
int32_t StarsOfStage(int32_t stage) {
  Key k;
  k.Add("stage_").Add(stage).Add("_star");
  const size_t base = k.size();
  int32_t sum = 0;
  // For stage 2 the key is cut back to "stage_2_star" for each star and to "stage_2_star1Level"
  // and its siblings for each level, so 300 reads share one buffer.
  for (int32_t star = 1; star <= 3; ++star) {
    k.Truncate(base);
    k.Add(star).Add("Level");
    const size_t head = k.size();
    for (int32_t level = 1; level <= kLevelsCounted; ++level) {
      k.Truncate(head);
      k.Add(level);
      // Adds the stored value itself rather than testing it for 1, so the sum is a star count only
      // while stars are stored as 0 or 1.
      sum += GetInt(k.view());
    }
  }
  return sum;
}

void WriteStage(int32_t stage, bool allOpen) {
  for (int32_t level = 1; level <= kLevelsPerStage; ++level) {
    // Groups as (allOpen || level == 1) ? 1 : 0, so level 1 is open in both modes.
    WriteLevel(stage, "open", level, allOpen || level == 1 ? 1 : 0);
    WriteLevel(stage, "star1", level, 0);
    WriteLevel(stage, "star2", level, 0);
    WriteLevel(stage, "star3", level, 0);
    WriteLevel(stage, "bestScore", level, 0);
  }
}

}  // namespace

// ---- First run and erase ----

void Progress::Init() {
  if (GetInt("started") == 0) {
    SetInt("started", 1);
    SetInt("rated", 0);
    SetInt("rated_s", 0);
    SetInt("isAlarmyAvailable", 0);
    SetString("time", "");
    SetString("time0", "");
    SetString("time1", "");
    SetString("time2", "");
    SetInt("notification", 0);
    SetInt("god", 0);
    for (int32_t stage = 1; stage <= 6; ++stage) InitStage(stage);
  }
  // Stands outside the first-run block, so in debug mode each call opens the levels again and
  // clears their stars and best scores.
  if (DebugMode()) OpenAllProgress();
}

void Progress::Clear() {
  if (SocialManager* social = SocialManager::instance.get()) social->Reset();
  // The stored language code goes too, though LocalisationManager::curLang keeps its value until
  // it is next set.
  qe::PlayerPrefs::DeleteAll();
  Init();
}

// ---- Plain properties ----

#define PROGRESS_INT(Name, key)                               \
  int32_t Progress::Name() { return GetInt(key); }            \
  void Progress::Name(int32_t value) { SetInt(key, value); }

// Each line expands to a getter and a setter with no range check, so a negative value is stored as
// given.
PROGRESS_INT(Coins, "coins")
PROGRESS_INT(Spins, "spins")
PROGRESS_INT(CurrProgress, "currProgress")
PROGRESS_INT(AdsCount, "adsCount")
PROGRESS_INT(RewardedAds1Count, "rewardedAds1Count")
PROGRESS_INT(RewardedAds2Count, "rewardedAds2Count")
PROGRESS_INT(AdsFreeCount, "adsFreeCount")
PROGRESS_INT(CurrentTrail, "trail")
PROGRESS_INT(RatedSkiped, "rated_s")
PROGRESS_INT(Notification, "notification")
#undef PROGRESS_INT

bool Progress::Rated() { return GetInt("rated") == 1; }
void Progress::Rated(bool value) { SetInt("rated", value ? 1 : 0); }
bool Progress::IsAlarmyAvailable() { return GetInt("isAlarmyAvailable") == 1; }
void Progress::IsAlarmyAvailable(bool value) { SetInt("isAlarmyAvailable", value ? 1 : 0); }
std::string Progress::Lang() { return GetString("lang"); }
void Progress::Lang(std::string_view value) { SetString("lang", value); }

bool Progress::GetAward(int32_t i) {
  Key k;
  k.Add("award").Add(i);
  return GetInt(k.view()) == 1;
}
void Progress::SetAward(int32_t i) {
  Key k;
  k.Add("award").Add(i);
  SetInt(k.view(), 1);
}

int32_t Progress::GetCounter(std::string_view name) { return GetInt(name); }
void Progress::SetCounter(std::string_view name) { SetInt(name, GetInt(name) + 1); }

// ---- Mirrored values ----

int32_t Progress::Energy() { return energy = GetInt("energy"); }
void Progress::Energy(int32_t value) {
  // A negative value leaves the mirror alone, and the mirror is what gets stored: after a read of
  // 5, Energy(-1) writes 5 again.
  if (value >= 0) energy = value;
  SetInt("energy", energy);
}
int32_t Progress::Alarmy() { return alarmy = GetInt("alarmy"); }
void Progress::Alarmy(int32_t value) {
  if (value >= 0) alarmy = value;
  SetInt("alarmy", alarmy);
}
int32_t Progress::God() { return god = GetInt("god"); }
void Progress::God(int32_t value) {
  // Unlike Energy and Alarmy, this takes a negative value as it is.
  god = value;
  SetInt("god", god);
}

// The getter assigns the mirror and returns it, so a read refreshes the mirror as well; the setter
// fills the mirror first and stores from it, so both hold the same text.
#define PROGRESS_TEXT(Name, mirror, key)                                   \
  std::string Progress::Name() { return mirror = GetString(key); }         \
  void Progress::Name(std::string_view value) {                            \
    mirror = std::string(value);                                           \
    SetString(key, mirror);                                                \
  }

PROGRESS_TEXT(Time, time, "time")
PROGRESS_TEXT(Time0, time0, "time0")
PROGRESS_TEXT(Time1, time1, "time1")
PROGRESS_TEXT(Time2, time2, "time2")
#undef PROGRESS_TEXT

// ---- Skins ----

int32_t Progress::GetCurrentSkin(std::string_view type) { return GetInt(UnlockedKey(type)) + 1; }
int32_t Progress::PreviewNextSkin(std::string_view type) { return GetCurrentSkin(type); }

int32_t Progress::UnlockNextSkin(std::string_view type) {
  const std::string key = UnlockedKey(type);
  // With a stored count of 2 this unlocks and returns skin 3, the number GetCurrentSkin gave
  // before the call; afterwards GetCurrentSkin gives 4.
  const int32_t next = GetInt(key) + 1;
  SetInt(key, next);
  SetSkinUnlocked(type, next);
  return next;
}

void Progress::SetSkinUnlocked(std::string_view type, int32_t skin) { SetInt(SkinKey("skin_", type, skin), 1); }
int32_t Progress::GetSkinUnlocked(std::string_view type, int32_t skin) { return GetInt(SkinKey("skin_", type, skin)); }
void Progress::SetSkinNotUsed(std::string_view type, int32_t skin) { SetInt(SkinKey("skinUsed_", type, skin), 1); }
void Progress::SetSkinUsed(std::string_view type, int32_t skin) { SetInt(SkinKey("skinUsed_", type, skin), 0); }
int32_t Progress::GetSkinUsed(std::string_view type, int32_t skin) { return GetInt(SkinKey("skinUsed_", type, skin)); }

// ---- Stored moments ----

void Progress::SetTimer(std::string_view name, double minutes) {
  // A minute is 60e6 microseconds, so 1.5 minutes adds 90,000,000; fractions of a minute are kept,
  // rounded to the nearest microsecond.
  const int64_t end = qe::Clock::NowUnixMicros() + std::llround(minutes * 60e6);
  SetString(name, qe::DateText::FormatDateTime(end));
}

std::chrono::microseconds Progress::GetTimer(std::string_view name) {
  const std::string text = GetString(name);
  if (text.empty()) return std::chrono::microseconds(0);
  const std::optional<int64_t> end = qe::DateText::ParseDateTime(text);
  if (!end) {
    // Regional settings changed since it was written, or garbage: the wait is over, and the
    // next SetTimer writes a text this culture reads.
    static std::string lastReported;
    // Remembering the last unreadable text keeps a timer that is polled repeatedly from logging
    // the same warning each time.
    if (lastReported != text) {
      lastReported = text;
      qe::Log::Warn("Progress: the moment \"" + text + "\" under \"" + std::string(name) +
                    "\" does not read in the current regional format; it counts as passed");
    }
    return std::chrono::microseconds(0);
  }
  const int64_t left = *end - qe::Clock::NowUnixMicros();
  return std::chrono::microseconds(left > 0 ? left : 0);
}

// ---- Level results ----

void Progress::SaveLevel(int32_t stage, int32_t level, int32_t open, int32_t s1, int32_t s2, int32_t s3,
                         int32_t bestScore, int32_t coins) {
  // Written without a look at the stored value, unlike the results below, so the caller's open
  // decides the next level's state outright.
  WriteLevel(stage, "open", level + 1, open);
  const int32_t stars[3] = {s1, s2, s3};
  static constexpr std::string_view kStar[3] = {"star1", "star2", "star3"};
  // A star already stored as 1 is left alone, so a replay that misses it cannot take it back:
  // stored 1, 0, 0 with a new result of 0, 1, 0 ends as 1, 1, 0.
  for (int k = 0; k < 3; ++k)
    if (ReadLevel(stage, kStar[k], level) != 1) WriteLevel(stage, kStar[k], level, stars[k]);
  if (ReadLevel(stage, "bestScore", level) < bestScore) WriteLevel(stage, "bestScore", level, bestScore);
  if (ReadLevel(stage, "coins", level) < coins) WriteLevel(stage, "coins", level, coins);
}

int32_t Progress::LoadLevel(int32_t stage, int32_t level, std::string_view value) {
  if (value == "open") return level == 1 ? 1 : ReadLevel(stage, "open", level);
  if (value == "star1" || value == "star2" || value == "star3" || value == "coins")
    return ReadLevel(stage, value, level);
  // Callers ask for "score", but the store keeps it under "bestScore".
  if (value == "score") return ReadLevel(stage, "bestScore", level);
  return 0;
}

int32_t Progress::CalculateStars(int32_t stage) {
  if (stage != 0) return StarsOfStage(stage);
  int32_t sum = 0;
  // Nine stages of three stars over 100 levels make 2,700 store reads on each call, as no sum is
  // kept between calls.
  for (int32_t s = 1; s <= 9; ++s) sum += StarsOfStage(s);
  return sum;
}

int32_t Progress::TotalStars(int32_t stage) { return CalculateStars(stage); }

int32_t Progress::AvailableLevel(int32_t stage) {
  Key k;
  k.Add("stage_").Add(stage).Add("_openLevel");
  const size_t head = k.size();
  int32_t open = 1;  // level 1, whatever is stored
  for (int32_t level = 2; level <= kLevelsCounted; ++level) {
    k.Truncate(head);
    k.Add(level);
    // The comparison adds 1 or 0, so only a stored value of exactly 1 counts as open.
    open += GetInt(k.view()) == 1;
  }
  return open;
}

int32_t Progress::GetAvailable() {
  // Each stage reports at least 1 for its first level, so five fresh stages sum to 5 and taking
  // off 4 leaves 1. Each further level opened in one of them then raises the result by 1.
  return AvailableLevel(1) + AvailableLevel(2) + AvailableLevel(3) + AvailableLevel(4) + AvailableLevel(5) - 4;
}

void Progress::InitStage(int32_t stage) { WriteStage(stage, false); }
void Progress::OpenStage(int32_t stage) { WriteStage(stage, true); }

void Progress::OpenAllProgress() {
  // Covers the same stages 1 to 6 that the first-run block sets up, so both ranges need to change
  // together.
  for (int32_t stage = 1; stage <= 6; ++stage) OpenStage(stage);
}
