#pragma once
// Date and time texts in the player's regional format. The game keeps a few moments in the
// store as such texts (countdown ends, the rating prompt's time of day), written and read back
// with the device's culture. The process itself stays in the "C" locale: a Culture is an
// explicit object handed to these functions, never a global setting.
//
// Every moment is microseconds since 1970-01-01 UTC; texts show it in the local zone of the
// engine's wall clock (qe::Clock), whole seconds only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qe {

// The regional settings that date and time texts follow (a POSIX locale such as "de_DE.UTF-8").
class Culture {
 public:
  // The invariant culture ("C": "01/02/27 13:04:05").
  Culture();

  // A culture by locale name. A name the system does not know (not generated, garbage) gives
  // the invariant culture, logged once per name; a name without a codeset also tries ".UTF-8".
  static Culture Named(std::string_view localeName);
  // The device's regional settings for times, in the order POSIX gives them: LC_ALL, then
  // LC_TIME, then LANG; none of them set means the invariant culture.
  static Culture Device();
  // The culture game code uses: the one set with SetCurrent, otherwise Device().
  static Culture Current();
  // Tests and tools pin the culture; ResetCurrent goes back to the device's.
  static void SetCurrent(const Culture& culture);
  static void ResetCurrent();
  static bool IsPinned();

  // The locale name asked for ("" for the invariant culture).
  const std::string& name() const;
  // False when the name asked for was unknown and the invariant culture stands in.
  bool known() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }

 private:
  explicit Culture(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

namespace DateText {

// The culture's default date-and-time text: short date and long time,
// e.g. "01/02/2027 01:04:05 PM" (en_US), "02.01.2027 13:04:05" (de_DE).
std::string FormatDateTime(int64_t unixMicros, const Culture& culture = Culture::Current());
// The moment a FormatDateTime text of the same culture names. Empty unless the text is exactly
// what the culture writes for some moment: a text of another pattern, a partial text, garbage,
// 31 April or 25 o'clock name no moment.
std::optional<int64_t> ParseDateTime(std::string_view text, const Culture& culture = Culture::Current());

// The culture's long time-of-day text, e.g. "01:04:05 PM" (en_US), "13:04:05" (de_DE).
std::string FormatTimeOfDay(int64_t unixMicros, const Culture& culture = Culture::Current());
// A time-of-day text (exactly as FormatTimeOfDay writes it) read as that time on the clock's
// current local date.
std::optional<int64_t> ParseTimeOfDay(std::string_view text, const Culture& culture = Culture::Current());

// FormatDateTime of the clock's now.
std::string Now(const Culture& culture = Culture::Current());

}  // namespace DateText

}  // namespace qe
