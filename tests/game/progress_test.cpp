// The progress facade over a store that knows its keys: key names, level results and the
// counts built from them, the setters' quirks, skins, first run and erase, stored moments.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "game/progress/Progress.h"
#include "game/progress_support.h"

namespace {

using progress_test::FacadeTest;
using progress_test::Utc;
using std::chrono::microseconds;
using std::chrono::seconds;

// Exercises the static Progress calls on an in-memory store and checks the outcome from two sides:
// what Progress reads back, and which keys and values lie in the store. The key names are spelled
// out here, so renaming one in Progress breaks a test. WinWithStars repeats the win screen's
// saves, and FirstRunKeys is the exact key set that both Init and Clear must produce. Each test
// gets a new store and a manual clock at 13:04:05 UTC, which moves only when the test moves it.
class ProgressTest : public FacadeTest {};

// The middle part is the stored word, not always the word LoadLevel takes: "score" is kept under
// "bestScore", so LevelKey(2, "bestScore", 13) gives "stage_2_bestScoreLevel13".
std::string LevelKey(int stage, const char* what, int level) {
  return "stage_" + std::to_string(stage) + "_" + what + "Level" + std::to_string(level);
}

TEST_F(ProgressTest, AFreshStoreHasLevelOneOfEveryStageOpenAndNothingElse) {
  // Level one of each stage is open, yet the total is 1: the totals expected in these tests equal
  // the open levels of stages 1 to 5 added up, less 4.
  EXPECT_EQ(Progress::GetAvailable(), 1);
  EXPECT_EQ(Progress::AvailableLevel(3), 1);
  EXPECT_EQ(Progress::AvailableLevel(0), 1);
  EXPECT_EQ(Progress::TotalStars(0), 0);
  EXPECT_EQ(Progress::CalculateStars(2), 0);
  EXPECT_EQ(Progress::LoadLevel(4, 1, "open"), 1);
  EXPECT_EQ(Progress::LoadLevel(4, 2, "open"), 0);
  EXPECT_EQ(Progress::LoadLevel(1, 5, "stars"), 0);
  EXPECT_EQ(Progress::GetCurrentSkin("trail"), 1);
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(0));
  // The message is built only when the check fails, so begin() is not dereferenced on an empty
  // set.
  EXPECT_TRUE(store.keys().empty()) << "reading wrote " << *store.keys().begin();
}

TEST_F(ProgressTest, LevelOneIsOpenWhateverIsStored) {
  store.SetInt(LevelKey(2, "open", 1), 0);
  EXPECT_EQ(Progress::LoadLevel(2, 1, "open"), 1);
  EXPECT_EQ(Progress::AvailableLevel(2), 1);
}

TEST_F(ProgressTest, EachResultValueReadsItsOwnKey) {
  const struct {
    const char* value;
    const char* key;
  } cases[] = {{"open", "stage_2_openLevel13"},   {"star1", "stage_2_star1Level13"},
               {"star2", "stage_2_star2Level13"}, {"star3", "stage_2_star3Level13"},
               {"score", "stage_2_bestScoreLevel13"}, {"coins", "stage_2_coinsLevel13"}};
  for (const auto& c : cases) {
    // One key at a time holds 7, which differs from the fallback 0, so a value read from the wrong
    // key shows up. Level one would not do here, as it reads as open whatever is stored.
    store.DeleteAll();
    store.SetInt(c.key, 7);
    // Keys are compared as pointers, which is enough because both come from the same array and
    // only the entry itself matches.
    for (const auto& other : cases)
      EXPECT_EQ(Progress::LoadLevel(2, 13, other.value), other.key == c.key ? 7 : 0) << c.key << " as " << other.value;
  }
}

// The win screen's calls: the completion star's cue, then the item's and the timer's cues
// passing back what is stored for the other stars.
void WinWithStars(int stage, int level, bool item, bool timer) {
  // After stage and level come a 1, the three stars, the best score and the coins value. Zeros for
  // stars already earned are harmless because SaveLevel keeps the higher value.
  Progress::SaveLevel(stage, level, 1, 1, 0, 0, 0, 0);
  if (item)
    Progress::SaveLevel(stage, level, 1, Progress::LoadLevel(stage, level, "star1"),
                        Progress::LoadLevel(stage, level, "star2"), 1, 0, 0);
  // star3 is read after the item's save, so with both flags set this call passes 1 for all three
  // stars.
  if (timer)
    Progress::SaveLevel(stage, level, 1, Progress::LoadLevel(stage, level, "star1"), 1,
                        Progress::LoadLevel(stage, level, "star3"), 0, 0);
}

TEST_F(ProgressTest, WinsOpenTheNextLevelAndStarsOnlyGrow) {
  WinWithStars(1, 1, false, false);
  EXPECT_EQ(store.GetInt(LevelKey(1, "open", 2)), 1);
  EXPECT_EQ(store.GetInt(LevelKey(1, "star1", 1)), 1);
  EXPECT_EQ(Progress::GetAvailable(), 2);
  EXPECT_EQ(Progress::TotalStars(1), 1);

  WinWithStars(1, 1, false, true);  // a better win adds the timer star
  EXPECT_EQ(Progress::LoadLevel(1, 1, "star2"), 1);
  EXPECT_EQ(Progress::TotalStars(1), 2);
  WinWithStars(1, 1, true, false);  // then the item star, keeping the timer star
  EXPECT_EQ(Progress::TotalStars(1), 3);
  WinWithStars(1, 1, false, false);  // a worse win takes nothing back
  Progress::SaveLevel(1, 1, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(Progress::TotalStars(1), 3);
  EXPECT_EQ(Progress::TotalStars(0), 3);
  EXPECT_EQ(Progress::GetAvailable(), 2);

  // Best score and the progress flag are only ever raised.
  Progress::SaveLevel(1, 1, 1, 0, 0, 0, 50, 1);
  Progress::SaveLevel(1, 1, 1, 0, 0, 0, 20, 0);
  EXPECT_EQ(Progress::LoadLevel(1, 1, "score"), 50);
  EXPECT_EQ(Progress::LoadLevel(1, 1, "coins"), 1);
}

TEST_F(ProgressTest, WinningLevel24OpensALevel25ThatCounts) {
  // The first run writes keys only up to level 24, but the win opens the next one all the same.
  // The stage then counts 2: level 1 and level 25.
  WinWithStars(3, 24, false, false);
  EXPECT_EQ(Progress::LoadLevel(3, 25, "open"), 1);
  EXPECT_EQ(store.GetInt("stage_3_openLevel25"), 1);
  EXPECT_EQ(Progress::AvailableLevel(3), 2);
  EXPECT_EQ(Progress::GetAvailable(), 2);
}

TEST_F(ProgressTest, StagesSixToNineCountInStarsButNotInOpenLevels) {
  // Four stages with three stars each make the 12 expected below; the three of stage 10 can be
  // read on their own but stay out of the total.
  for (int stage = 6; stage <= 9; ++stage) WinWithStars(stage, 1, true, true);
  WinWithStars(10, 1, true, true);  // beyond the nine stages the game counts
  EXPECT_EQ(Progress::TotalStars(0), 12);
  EXPECT_EQ(Progress::TotalStars(10), 3);
  EXPECT_EQ(Progress::AvailableLevel(6), 2);
  EXPECT_EQ(Progress::GetAvailable(), 1);
  WinWithStars(5, 1, false, false);
  EXPECT_EQ(Progress::GetAvailable(), 2);
}

TEST_F(ProgressTest, CountsReachLevel100AndNoFurther) {
  // The keys sit on both sides of the limit: 100 counts, 101 does not. That leaves one star and
  // two open levels, 1 and 100.
  store.SetInt(LevelKey(2, "star1", 100), 1);
  store.SetInt(LevelKey(2, "star3", 101), 1);
  store.SetInt(LevelKey(2, "open", 100), 1);
  store.SetInt(LevelKey(2, "open", 101), 1);
  store.SetInt(LevelKey(2, "open", 50), 2);  // only a stored 1 is open
  EXPECT_EQ(Progress::CalculateStars(2), 1);
  EXPECT_EQ(Progress::AvailableLevel(2), 2);
}

TEST_F(ProgressTest, EveryAccessorWritesExactlyItsKey) {
  const struct {
    const char* key;
    std::function<void()> write;
  } cases[] = {
      {"coins", [] { Progress::Coins(1); }},
      {"spins", [] { Progress::Spins(1); }},
      {"currProgress", [] { Progress::CurrProgress(1); }},
      {"adsCount", [] { Progress::AdsCount(1); }},
      {"rewardedAds1Count", [] { Progress::RewardedAds1Count(1); }},
      {"rewardedAds2Count", [] { Progress::RewardedAds2Count(1); }},
      {"adsFreeCount", [] { Progress::AdsFreeCount(1); }},
      {"trail", [] { Progress::CurrentTrail(1); }},
      {"rated", [] { Progress::Rated(true); }},
      {"rated_s", [] { Progress::RatedSkiped(1); }},
      {"notification", [] { Progress::Notification(1); }},
      {"lang", [] { Progress::Lang("de"); }},
      {"award4", [] { Progress::SetAward(4); }},
      {"anyName", [] { Progress::SetCounter("anyName"); }},
      {"energy", [] { Progress::Energy(1); }},
      {"alarmy", [] { Progress::Alarmy(1); }},
      {"isAlarmyAvailable", [] { Progress::IsAlarmyAvailable(true); }},
      {"time", [] { Progress::Time("x"); }},
      {"time0", [] { Progress::Time0("x"); }},
      {"time1", [] { Progress::Time1("x"); }},
      {"time2", [] { Progress::Time2("x"); }},
      {"god", [] { Progress::God(1); }},
      {"skin_trail_3", [] { Progress::SetSkinUnlocked("trail", 3); }},
      {"skinUsed_trail_3", [] { Progress::SetSkinNotUsed("trail", 3); }},
      {"spin", [] { Progress::SetTimer("spin", 300); }},
  };
  // DeleteAll also empties the recorded key set, so each case starts from nothing. Comparing the
  // whole set fails on a wrong name and also on a second key written on the side.
  for (const auto& c : cases) {
    store.DeleteAll();
    c.write();
    EXPECT_EQ(store.keys(), std::set<std::string>{c.key});
  }
}

TEST_F(ProgressTest, GettersReadWhatTheirSettersStore) {
  Progress::Coins(-40);  // stored as given: callers check prices
  EXPECT_EQ(Progress::Coins(), -40);
  Progress::Lang("ru");
  EXPECT_EQ(Progress::Lang(), "ru");
  Progress::Rated(true);
  EXPECT_TRUE(Progress::Rated());
  Progress::Rated(false);
  EXPECT_EQ(store.GetInt("rated"), 0);
  store.SetInt("rated", 2);  // a flag is set only by a stored 1
  store.SetInt("isAlarmyAvailable", 2);
  store.SetInt("award1", 2);
  EXPECT_FALSE(Progress::Rated());
  EXPECT_FALSE(Progress::IsAlarmyAvailable());
  EXPECT_FALSE(Progress::GetAward(1));
  Progress::SetAward(1);
  EXPECT_TRUE(Progress::GetAward(1));
  Progress::SetCounter("wins");
  Progress::SetCounter("wins");
  EXPECT_EQ(Progress::GetCounter("wins"), 2);
}

// A negative argument is replaced by the last value seen, so the stored one is read before the
// first negative call. Without that read, 7 or 9 would not yet be known to the setter.
TEST_F(ProgressTest, EnergyAndAlarmyKeepTheLastValueOnANegativeOne) {
  store.SetInt("energy", 7);
  EXPECT_EQ(Progress::Energy(), 7);
  Progress::Energy(-5);
  EXPECT_EQ(store.GetInt("energy"), 7);
  Progress::Energy(3);
  Progress::Energy(-1);
  EXPECT_EQ(store.GetInt("energy"), 3);
  EXPECT_EQ(Progress::energy, 3);

  store.SetInt("alarmy", 9);
  Progress::Alarmy();
  Progress::Alarmy(-2);
  EXPECT_EQ(store.GetInt("alarmy"), 9);

  // God and the times only mirror what passes through them.
  Progress::God(-4);
  EXPECT_EQ(store.GetInt("god"), -4);
  store.SetString("time1", "abc");
  EXPECT_EQ(Progress::Time1(), "abc");
  EXPECT_EQ(Progress::time1, "abc");
  Progress::Time2("xyz");
  EXPECT_EQ(Progress::time2, "xyz");
}

// The current skin is the next one to unlock, the stored count plus one. UnlockNextSkin returns
// the number it has just unlocked: the first call gives 1, and the current skin becomes 2.
TEST_F(ProgressTest, UnlockingSkinsOneAfterAnother) {
  EXPECT_EQ(Progress::GetCurrentSkin("trail"), 1);
  EXPECT_EQ(Progress::UnlockNextSkin("trail"), 1);
  EXPECT_EQ(Progress::GetCurrentSkin("trail"), 2);
  EXPECT_EQ(Progress::PreviewNextSkin("trail"), 2);
  EXPECT_EQ(Progress::GetSkinUnlocked("trail", 1), 1);
  EXPECT_EQ(Progress::GetSkinUnlocked("trail", 2), 0);
  EXPECT_EQ(store.keys(), (std::set<std::string>{"unloked_skin_trail", "skin_trail_1"}));
  EXPECT_EQ(Progress::UnlockNextSkin("trail"), 2);
  EXPECT_EQ(store.GetInt("unloked_skin_trail"), 2);

  Progress::SetSkinNotUsed("trail", 2);  // new: not put on yet
  // The flag is 1 while an unlocked skin has not been put on, and 0 once it has.
  EXPECT_EQ(Progress::GetSkinUsed("trail", 2), 1);
  Progress::SetSkinUsed("trail", 2);
  EXPECT_EQ(Progress::GetSkinUsed("trail", 2), 0);
}

// Ten single keys plus 6 * 24 * 5 level keys make 730. Level 25, stages above 6 and the per-level
// coins keys are not among them, so Clear must leave none of those behind.
std::set<std::string> FirstRunKeys() {
  std::set<std::string> keys = {"started", "rated", "rated_s", "isAlarmyAvailable", "time", "time0",
                                "time1",   "time2", "notification", "god"};
  for (int stage = 1; stage <= 6; ++stage)
    for (int level = 1; level <= 24; ++level)
      for (const char* what : {"open", "star1", "star2", "star3", "bestScore"}) keys.insert(LevelKey(stage, what, level));
  return keys;
}

TEST_F(ProgressTest, ClearLeavesExactlyTheFirstRunKeys) {
  // A player well into the game, with keys of every owner.
  for (int stage = 1; stage <= 9; ++stage)
    for (int level = 1; level <= 25; ++level) WinWithStars(stage, level, true, level % 2 == 0);
  Progress::SaveLevel(2, 3, 1, 1, 1, 1, 99, 1);
  Progress::Coins(500);
  Progress::UnlockNextSkin("trail");
  Progress::SetTimer("spin", 300);
  Progress::Lang("de");
  // These keys go straight into the store, several under names that no Progress call in these
  // tests writes. They must vanish too, so Clear has to empty the whole store.
  store.SetInt("music", 1);
  store.SetString("timer_DailyPuzzle", "x");
  store.SetInt("timer_isFinished", 1);
  store.SetInt("CoinCollected_1_2_3-4", 1);
  store.SetInt("collector1", 1);
  store.SetFloat("someFloat", 1.5f);
  // Init writes nothing once started is 1, yet after Clear the first-run keys must all be back,
  // started included.
  store.SetInt("started", 1);
  store.SetInt("god", 3);

  Progress::Clear();

  EXPECT_EQ(store.keys(), FirstRunKeys());
  EXPECT_EQ(store.GetInt("started"), 1);
  EXPECT_EQ(store.GetInt("god"), 0);
  EXPECT_TRUE(store.HasKey("time2"));
  EXPECT_EQ(store.GetString("time2"), "");
  for (int stage = 1; stage <= 6; ++stage) {
    EXPECT_EQ(store.GetInt(LevelKey(stage, "open", 1)), 1);
    EXPECT_EQ(store.GetInt(LevelKey(stage, "open", 2)), 0);
  }
  EXPECT_EQ(Progress::GetAvailable(), 1);
  EXPECT_EQ(Progress::TotalStars(0), 0);
  EXPECT_EQ(Progress::Coins(), 0);
}

TEST_F(ProgressTest, InitRunsItsFirstRunBlockOnlyOnce) {
  Progress::Init();
  EXPECT_EQ(store.keys(), FirstRunKeys());
  WinWithStars(1, 1, true, true);
  // The store counts each Set call, even one that repeats the stored value, so an equal count
  // means Init set nothing at all.
  const int writes = store.writes();
  Progress::Init();  // started: nothing written, nothing lowered
  EXPECT_EQ(store.writes(), writes);
  EXPECT_EQ(Progress::TotalStars(1), 3);
}

TEST_F(ProgressTest, TheDebugOpenersOpenEveryLevelAndClearTheStars) {
  WinWithStars(2, 5, true, true);
  Progress::OpenAllProgress();
  for (int stage = 1; stage <= 6; ++stage) EXPECT_EQ(Progress::AvailableLevel(stage), 24) << stage;
  // Stage 6 is opened too but stays out of the total: five stages of 24 levels, less 4, give 116.
  EXPECT_EQ(Progress::GetAvailable(), 5 * 24 - 4);
  EXPECT_EQ(Progress::TotalStars(0), 0);
  Progress::InitStage(2);
  EXPECT_EQ(Progress::AvailableLevel(2), 1);
}

TEST_F(ProgressTest, StoredMomentsCountDownAndNeverGoNegative) {
  // The second argument is in minutes, and the key holds the end moment rather than the duration:
  // 13:04:05 plus 300 minutes is 18:04:05.
  Progress::SetTimer("spin", 300);
  EXPECT_EQ(store.GetString("spin"), "01/02/2027 06:04:05 PM");
  EXPECT_EQ(Progress::GetTimer("spin"), std::chrono::minutes(300));
  clock.Advance(1'500'000);
  EXPECT_EQ(Progress::GetTimer("spin"), std::chrono::minutes(300) - microseconds(1'500'000));
  // Now lies 1.5 seconds beyond the end, and the negative remainder must come back as 0.
  clock.Advance(300LL * 60'000'000);
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(0));

  // The text keeps whole seconds: half a second of now is lost.
  clock.Set(Utc(2027, 1, 2, 13, 4, 5) + 500'000);
  // Half a minute from 13:04:05.5 is 13:04:35.5, stored as 13:04:35. Seen from the same now, 29.5
  // seconds remain instead of 30.
  Progress::SetTimer("spin", 0.5);
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(29'500'000));

  store.SetString("past", "01/02/2027 01:04:04 PM");  // one second before now
  clock.Set(Utc(2027, 1, 2, 13, 4, 5));
  EXPECT_EQ(Progress::GetTimer("past"), microseconds(0));
  EXPECT_EQ(Progress::GetTimer("missing"), microseconds(0));
  store.SetString("empty", "");
  EXPECT_EQ(Progress::GetTimer("empty"), microseconds(0));
}

TEST_F(ProgressTest, AnUnreadableMomentCountsAsPassedUntilTheNextSetTimer) {
  progress_test::LogCapture log;
  store.SetString("spin", "garbage");
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(0));
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(0));
  // Two reads of the same bad text log a single warning.
  EXPECT_EQ(log.Warnings(), 1);
  EXPECT_EQ(store.GetString("spin"), "garbage");  // a read writes nothing

  // Written under German settings, read under American ones.
  qe::Culture::SetCurrent(qe::Culture::Named("de_DE.UTF-8"));
  Progress::SetTimer("spin", 60);
  EXPECT_EQ(store.GetString("spin"), "02.01.2027 14:04:05");
  qe::Culture::SetCurrent(qe::Culture::Named("ru_RU.UTF-8"));  // the same pattern still reads
  EXPECT_EQ(Progress::GetTimer("spin"), std::chrono::minutes(60));
  qe::Culture::SetCurrent(qe::Culture::Named("en_US.UTF-8"));
  // American settings put the month first and use slashes, so the dotted text cannot be read and
  // the timer counts as over although an hour remains. The next SetTimer rewrites it in the
  // current culture.
  EXPECT_EQ(Progress::GetTimer("spin"), microseconds(0));
  Progress::SetTimer("spin", 60);
  EXPECT_EQ(Progress::GetTimer("spin"), std::chrono::minutes(60));
}

}  // namespace
