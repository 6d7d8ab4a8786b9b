/*
 * Converts between UTC microseconds and local calendar time, and holds the clock that the game
 * reads. ToLocal adds the zone offset and splits the result into days and time of day; FromLocal
 * goes the other way, asking the clock for the offset.
 */
#include "engine/time/WallClock.h"

#include <chrono>
#include <ctime>

namespace qe {

// Counts years from March so the leap day falls last, then groups them in 400-year eras of 146097
// days. For 1970-01-01 the year becomes 1969, era 4, day of era 135080: 584388 + 135080 - 719468 =
// 0.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Rounds down where plain division rounds towards zero. One microsecond before 1970 gives second
// -1 and microsecond 999999, so the parts stay non-negative.
static int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

LocalDateTime WallClock::ToLocal(int64_t unixMicros) const {
  LocalDateTime t;
  t.utcOffsetMinutes = UtcOffsetMinutes(unixMicros);
  // Widened first: as int, an offset of 36 minutes or more would overflow.
  const int64_t local = unixMicros + int64_t(t.utcOffsetMinutes) * 60'000'000;
  const int64_t secs = FloorDiv(local, 1'000'000);
  t.microsecond = static_cast<int>(local - secs * 1'000'000);
  const int64_t days = FloorDiv(secs, 86400);
  const int64_t sod = secs - days * 86400;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(sod / 3600);
  t.minute = static_cast<int>(sod / 60 % 60);
  t.second = static_cast<int>(sod % 60);
  return t;
}

// Ignores the offset stored in l. Example: a zone goes from +60 to +120 at 01:00 UTC. Local 01:30
// first guesses +120, giving 23:30 the day before; the offset there is +60, so the result is 00:30
// UTC.
int64_t WallClock::FromLocal(const LocalDateTime& l) const {
  const int64_t localMicros =
      ((DaysFromCivil(l.year, l.month, l.day) * 86400 + l.hour * 3600 + l.minute * 60 + l.second) * 1'000'000) +
      l.microsecond;
  // Offset of the moment itself: guess with the offset at the local reading, then correct once.
  int off = UtcOffsetMinutes(localMicros);
  int64_t utc = localMicros - int64_t(off) * 60'000'000;
  const int off2 = UtcOffsetMinutes(utc);
  if (off2 != off) utc = localMicros - int64_t(off2) * 60'000'000;
  return utc;
}

int64_t SystemWallClock::NowUnixMicros() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemWallClock::UtcOffsetMinutes(int64_t unixMicros) const {
  const std::time_t t = static_cast<std::time_t>(FloorDiv(unixMicros, 1'000'000));
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60);
}

namespace Clock {
namespace {
const SystemWallClock g_system;
const WallClock* g_bound = nullptr;
}  // namespace
const WallClock& Get() { return g_bound ? *g_bound : g_system; }
// Keeps the pointer without owning it, so the clock must outlive its binding.
void Bind(const WallClock* clock) { g_bound = clock; }
}  // namespace Clock

}  // namespace qe
