// Date and time texts in the player's regional format: exact texts per culture, round trips
// through the local zone, texts that must not read, the device culture from the environment,
// and a process locale that stays "C" throughout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"

namespace {

// Writes moments as text and reads them back under several cultures, comparing both directions
// with moments built by hand from UTC fields as microseconds since 1970. The fixture binds a
// manual clock, which supplies the current time and the zone offset, so results do not depend on
// the machine. Cultures come from an explicit name, from the environment or from a pinned choice.
// Clock binding, pinned culture and environment variables are shared by the whole process, so each
// test has to put them back.
int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
  return (qe::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1'000'000LL;
}

// Binds a manual clock (and forgets any pinned culture) for one test.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override { qe::Clock::Bind(&clock); }
  // The bound clock is a member of the fixture, so it must be unbound before the fixture is
  // destroyed, or the global binding would point at a dead object. A culture left pinned would
  // change the default for the next test.
  void TearDown() override {
    qe::Clock::Bind(nullptr);
    qe::Culture::ResetCurrent();
  }
  qe::ManualWallClock clock{Utc(2027, 1, 2, 13, 4, 5)};
};

// Sets or clears an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may stop being valid
    // once setenv or unsetenv changes the variable.
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Held as a bare pointer and used again in the destructor, so the name must outlive this object;
  // the callers pass string literals.
  const char* name_;
  // Empty optional means the variable did not exist, which is different from existing with an
  // empty value. The destructor unsets it in the first case and restores the text in the second.
  std::optional<std::string> old_;
};

struct Texts {
  const char* culture;
  // Microseconds since 1970 in UTC, as Utc returns them.
  int64_t moment;
  const char* dateTime;
  const char* timeOfDay;
};

TEST_F(DateTextTest, EachCultureWritesItsOwnFormatAndReadsItBack) {
  // The American rows cover both ends of the 12-hour clock: 0:30 is written as 12:30 AM and
  // 12:00:59 as 12:00:59 PM.
  const Texts cases[] = {
      {"en_US.UTF-8", Utc(2027, 1, 2, 13, 4, 5), "01/02/2027 01:04:05 PM", "01:04:05 PM"},
      {"en_US.UTF-8", Utc(2027, 1, 2, 0, 30, 0), "01/02/2027 12:30:00 AM", "12:30:00 AM"},
      {"en_US.UTF-8", Utc(2027, 1, 2, 12, 0, 59), "01/02/2027 12:00:59 PM", "12:00:59 PM"},
      {"de_DE.UTF-8", Utc(2027, 1, 2, 13, 4, 5), "02.01.2027 13:04:05", "13:04:05"},
      {"ru_RU.UTF-8", Utc(2028, 2, 29, 23, 59, 59), "29.02.2028 23:59:59", "23:59:59"},
      {"", Utc(2027, 1, 2, 13, 4, 5), "01/02/27 13:04:05", "13:04:05"},
  };
  for (const Texts& c : cases) {
    SCOPED_TRACE(c.culture);
    const qe::Culture culture = qe::Culture::Named(c.culture);
    ASSERT_TRUE(culture.known());
    EXPECT_EQ(qe::DateText::FormatDateTime(c.moment, culture), c.dateTime);
    EXPECT_EQ(qe::DateText::FormatTimeOfDay(c.moment, culture), c.timeOfDay);
    // The text has no fraction of a second. These moments are whole seconds, so the round trip can
    // be exact.
    EXPECT_EQ(qe::DateText::ParseDateTime(c.dateTime, culture), c.moment);
  }
}

TEST_F(DateTextTest, TextsShowTheClocksZoneAndDropTheFraction) {
  clock.SetUtcOffsetMinutes(180);
  const qe::Culture de = qe::Culture::Named("de_DE.UTF-8");
  // Three hours ahead of UTC, 22:30 on 31 December is 01:30 on 1 January. The extra 999,999
  // microseconds must be cut off: rounding would show 01:30:01.
  const int64_t moment = Utc(2027, 12, 31, 22, 30, 0) + 999'999;  // 01:30 next year, local
  EXPECT_EQ(qe::DateText::FormatDateTime(moment, de), "01.01.2028 01:30:00");
  EXPECT_EQ(qe::DateText::ParseDateTime("01.01.2028 01:30:00", de), moment - 999'999);

  clock.SetUtcOffsetMinutes(-300);
  for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", "ru_RU.UTF-8", ""}) {
    const qe::Culture culture = qe::Culture::Named(name);
    // The step is 3,599 seconds, one less than an hour, so minutes and seconds vary too: 23:00:00,
    // 23:59:59, 00:59:58 and so on. Five hours behind UTC, the range runs from 18:00 on 31
    // December to 19:00 on 1 January local time, which crosses the new year and both 12 o'clock
    // hours of the American format.
    for (int64_t m = Utc(2026, 12, 31, 23, 0, 0); m < Utc(2027, 1, 2, 0, 0, 0); m += 3'599'000'000LL)
      EXPECT_EQ(qe::DateText::ParseDateTime(qe::DateText::FormatDateTime(m, culture), culture), m) << name;
  }
}

TEST_F(DateTextTest, TextsThatDoNotNameAMomentOfTheCultureDoNotRead) {
  struct Case {
    const char* culture;
    const char* text;
  };
  // Out-of-range fields must be refused and not carried over: a normalising reader would turn 30
  // February into 2 March, and 25:00 into 01:00 of the next day.
  const Case cases[] = {
      {"en_US.UTF-8", ""},
      {"en_US.UTF-8", "garbage"},
      {"en_US.UTF-8", "02.01.2027 13:04:05"},          // German
      {"en_US.UTF-8", "01/02/2027"},                   // date only
      {"en_US.UTF-8", "01/02/2027 01:04:05"},          // no PM: not 01:04 in the morning
      {"en_US.UTF-8", "1/2/2027 1:04:05 PM"},          // not the way this culture writes it
      {"en_US.UTF-8", "01/02/2027 01:04:05 PM later"}, // trailing text
      {"en_US.UTF-8", "02/30/2027 01:04:05 PM"},       // 30 February
      {"en_US.UTF-8", "13/02/2027 01:04:05 PM"},
      {"de_DE.UTF-8", "01/02/2027 01:04:05 PM"},       // American
      {"de_DE.UTF-8", "31.04.2027 10:00:00"},          // 31 April
      {"de_DE.UTF-8", "02.01.2027 25:00:00"},
      {"de_DE.UTF-8", "02.01.2027 13:04:05 PM"},
      {"ru_RU.UTF-8", "\xff\xfe\x01"},
      {"", "01/02/2027 01:04:05 PM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qe::DateText::ParseDateTime(c.text, qe::Culture::Named(c.culture)), std::nullopt)
        << c.culture << ": \"" << c.text << "\"";
}

TEST_F(DateTextTest, AMomentWrittenUnderOneCultureAndReadUnderAnother) {
  const int64_t moment = Utc(2027, 1, 2, 13, 4, 5);
  const auto en = qe::Culture::Named("en_US.UTF-8");
  const auto de = qe::Culture::Named("de_DE.UTF-8");
  const auto ru = qe::Culture::Named("ru_RU.UTF-8");
  // Same pattern: the moment survives.
  EXPECT_EQ(qe::DateText::ParseDateTime(qe::DateText::FormatDateTime(moment, de), ru), moment);
  // Different pattern: no moment rather than a wrong one.
  EXPECT_EQ(qe::DateText::ParseDateTime(qe::DateText::FormatDateTime(moment, en), de), std::nullopt);
  // The reverse fails as well: the German text has dots where the American pattern has slashes,
  // and no AM or PM.
  EXPECT_EQ(qe::DateText::ParseDateTime(qe::DateText::FormatDateTime(moment, de), en), std::nullopt);
}

TEST_F(DateTextTest, ATimeOfDayReadsAsThatTimeOnTheClocksToday) {
  clock.Set(Utc(2027, 3, 5, 21, 0, 0));
  clock.SetUtcOffsetMinutes(120);  // 23:00 on the 5th, local
  const auto de = qe::Culture::Named("de_DE.UTF-8");
  const auto en = qe::Culture::Named("en_US.UTF-8");
  // The date comes from the clock's local day, the 5th. 23:02 local minus the two-hour offset is
  // 21:02 UTC.
  EXPECT_EQ(qe::DateText::ParseTimeOfDay("23:02:00", de), Utc(2027, 3, 5, 21, 2, 0));
  // 10:02 has already passed at 23:00, yet it stays on the same day and does not move to tomorrow.
  EXPECT_EQ(qe::DateText::ParseTimeOfDay("10:02:00 AM", en), Utc(2027, 3, 5, 8, 2, 0));
  // 12:00 AM is the midnight that begins the 5th, which is still 22:00 on the 4th in UTC.
  EXPECT_EQ(qe::DateText::ParseTimeOfDay("12:00:00 AM", en), Utc(2027, 3, 4, 22, 0, 0));
  // Two minutes ahead of 23:59 is past midnight: it reads as today's early morning, not tomorrow's.
  clock.Set(Utc(2027, 3, 5, 21, 59, 0));
  const int64_t ahead = qe::Clock::NowUnixMicros() + 120'000'000;
  EXPECT_EQ(qe::DateText::FormatTimeOfDay(ahead, de), "00:01:00");
  // This is exactly 24 hours before the moment the text was made from: a time of day alone cannot
  // carry the change of date. Code that stores one and compares it with now has to allow for that.
  EXPECT_EQ(qe::DateText::ParseTimeOfDay("00:01:00", de), Utc(2027, 3, 4, 22, 1, 0));
  for (const char* bad : {"", "10:02", "ten past", "01/02/2027 01:04:05 PM", "23:61:00"})
    EXPECT_EQ(qe::DateText::ParseTimeOfDay(bad, de), std::nullopt) << bad;
}

TEST_F(DateTextTest, TheDeviceCultureFollowsThePosixOrderOfTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    const char* expected;  // FormatDateTime of the clock's now
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "01/02/27 13:04:05"},
      {nullptr, nullptr, "de_DE.UTF-8", "02.01.2027 13:04:05"},
      {nullptr, "en_US.UTF-8", "de_DE.UTF-8", "01/02/2027 01:04:05 PM"},
      {"ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "02.01.2027 13:04:05"},
      {"", "", "en_US.UTF-8", "01/02/2027 01:04:05 PM"},  // empty counts as unset
      {nullptr, nullptr, "de_DE", "02.01.2027 13:04:05"},  // no codeset: the UTF-8 one
      {nullptr, nullptr, "C.UTF-8", "01/02/27 13:04:05"},
  };
  for (const Case& c : cases) {
    // All three variables are set or removed in each round, so nothing from the machine's own
    // environment reaches the result. The destructors restore them at the end of the round, before
    // the next case.
    ScopedEnv all("LC_ALL", c.lcAll), time("LC_TIME", c.lcTime), lang("LANG", c.lang);
    EXPECT_EQ(qe::DateText::Now(qe::Culture::Device()), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(DateTextTest, AnUnknownCultureFallsBackToTheInvariantOneWithOneWarning) {
  int warnings = 0;
  // The comparison yields 0 or 1, so other log levels add nothing. The sink refers to a local
  // variable and must be removed before the test returns.
  qe::Log::SetSink([&](qe::LogLevel level, std::string_view) { warnings += level == qe::LogLevel::Warning; });
  qe::Log::SetEcho(false);
  const qe::Culture a = qe::Culture::Named("xx_YY.UTF-8");
  // The same name is looked up a second time on purpose: two lookups together may give one
  // warning.
  const qe::Culture b = qe::Culture::Named("xx_YY.UTF-8");
  qe::Log::SetSink(nullptr);
  qe::Log::SetEcho(true);
  EXPECT_FALSE(a.known());
  // The requested name is kept even though the formatting falls back, so known() is what tells the
  // two situations apart.
  EXPECT_EQ(a.name(), "xx_YY.UTF-8");
  EXPECT_EQ(qe::DateText::Now(b), "01/02/27 13:04:05");
  EXPECT_EQ(warnings, 1);
}

TEST_F(DateTextTest, CurrentIsThePinnedCultureAndTheProcessLocaleStaysC) {
  ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", nullptr), lang("LANG", "en_US.UTF-8");
  EXPECT_EQ(qe::DateText::Now(), "01/02/2027 01:04:05 PM");
  // From here the pinned culture wins over LANG, for reading as well as writing, until
  // ResetCurrent hands the choice back to the environment.
  qe::Culture::SetCurrent(qe::Culture::Named("de_DE.UTF-8"));
  EXPECT_EQ(qe::DateText::Now(), "02.01.2027 13:04:05");
  EXPECT_TRUE(qe::DateText::ParseDateTime("02.01.2027 13:04:05").has_value());
  qe::Culture::ResetCurrent();
  EXPECT_EQ(qe::DateText::Now(), "01/02/2027 01:04:05 PM");

  // German texts were written and read; numbers of the process are still C's.
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  // The C++ global locale can differ from the C one queried above, so it is checked on its own.
  EXPECT_EQ(std::locale().name(), "C");
  char buf[16];
  // snprintf takes its decimal point from the C locale; under a German one this would print "1,5".
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1.5");
}

}  // namespace
