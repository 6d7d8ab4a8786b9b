#pragma once
// "Now" for the game: the date and time of the player's device. Game code never reads the
// system clock directly, so tests and scripts can move the day forward.
#include <cstdint>

namespace qe {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  int utcOffsetMinutes = 0;  // local = UTC + offset
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Microseconds since 1970-01-01 UTC.
  virtual int64_t NowUnixMicros() const = 0;
  // The local zone's offset from UTC at the given moment (daylight saving included).
  virtual int UtcOffsetMinutes(int64_t unixMicros) const = 0;

  LocalDateTime NowLocal() const { return ToLocal(NowUnixMicros()); }
  LocalDateTime ToLocal(int64_t unixMicros) const;
  // Inverse of ToLocal for a local calendar time (offset taken from the zone).
  int64_t FromLocal(const LocalDateTime& local) const;
};

// The device's clock and time zone.
class SystemWallClock final : public WallClock {
 public:
  int64_t NowUnixMicros() const override;
  int UtcOffsetMinutes(int64_t unixMicros) const override;
};

// A clock the test or script moves; a fixed zone offset.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(int64_t startUnixMicros = 1798761600000000LL /* 2027-01-01 */, int utcOffsetMinutes = 0)
      : now_(startUnixMicros), offset_(utcOffsetMinutes) {}
  int64_t NowUnixMicros() const override { return now_; }
  int UtcOffsetMinutes(int64_t) const override { return offset_; }
  void Set(int64_t unixMicros) { now_ = unixMicros; }
  void Advance(int64_t micros) { now_ += micros; }
  void SetUtcOffsetMinutes(int minutes) { offset_ = minutes; }

 private:
  int64_t now_;
  int offset_;
};

// The clock the running game reads; the engine binds it at boot.
namespace Clock {
const WallClock& Get();
void Bind(const WallClock* clock);  // nullptr restores the system clock
inline int64_t NowUnixMicros() { return Get().NowUnixMicros(); }
inline LocalDateTime NowLocal() { return Get().NowLocal(); }
}  // namespace Clock

// Civil-calendar helpers (proleptic Gregorian, UTC).
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace qe
