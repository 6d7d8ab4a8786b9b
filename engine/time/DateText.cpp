/*
 * Turns moments into texts in a regional format and back, using the time_put and time_get facets
 * of an explicit std::locale. A Culture shares a constant Impl, which Lookup builds once per name
 * and keeps in g_cache; g_mutex guards that cache and the pinned g_current. Formatting takes the
 * moment through the clock's local time and ToTm to Put. Parsing runs Get, checks the ranges and
 * asks the clock for the moment, then formats that moment again and accepts it only if the same
 * text comes out.
 */
#include "engine/time/DateText.h"

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <locale>
#include <mutex>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/time/WallClock.h"

namespace qe {

// name stays as it was asked for even when the ".UTF-8" variant or the classic locale was loaded
// instead, because Lookup searches the cache by that name.
struct Culture::Impl {
  std::string name;
  std::locale locale;
  bool known = true;
};

namespace {

std::mutex g_mutex;
// Building a std::locale reads the system's locale files: keep every culture asked for.
std::vector<std::shared_ptr<const Culture::Impl>> g_cache;
std::shared_ptr<const Culture::Impl> g_current;

// The static is built once, even with several threads, so this needs no g_mutex. The name stays
// empty and known stays true.
std::shared_ptr<const Culture::Impl> Invariant() {
  static const auto invariant = [] {
    auto impl = std::make_shared<Culture::Impl>();
    impl->locale = std::locale::classic();
    return std::shared_ptr<const Culture::Impl>(std::move(impl));
  }();
  return invariant;
}

// std::locale throws for a name it cannot load. The assignment comes after the construction, so
// out keeps its old value on failure.
bool TryLocale(const std::string& name, std::locale& out) {
  try {
    out = std::locale(name);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The lock is held while the locale is built, so two threads asking for one name cannot both build
// it. Failed names are cached too, which keeps the warning to one per name.
std::shared_ptr<const Culture::Impl> Lookup(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return Invariant();
  std::lock_guard lock(g_mutex);
  for (const auto& impl : g_cache)
    if (impl->name == name) return impl;
  auto impl = std::make_shared<Culture::Impl>();
  impl->name = std::string(name);
  bool ok = TryLocale(impl->name, impl->locale);
  // "de_DE" alone is often not generated while "de_DE.UTF-8" is.
  if (!ok && name.find('.') == std::string_view::npos) {
    std::string utf8(name);
    // The codeset belongs before a modifier: "de_DE@euro" becomes "de_DE.UTF-8@euro", while plain
    // "de_DE" gets it at the end.
    const size_t at = utf8.find('@');
    utf8.insert(at == std::string::npos ? utf8.size() : at, ".UTF-8");
    ok = TryLocale(utf8, impl->locale);
  }
  if (!ok) {
    impl->locale = std::locale::classic();
    impl->known = false;
    Log::Warn("Culture: the regional format \"" + impl->name + "\" is not available; dates use the invariant format");
  }
  g_cache.push_back(impl);
  return g_cache.back();
}

// A variable set to an empty text counts as unset, so Device goes on to the next one.
const char* Env(const char* var) {
  const char* v = std::getenv(var);
  return v && *v ? v : nullptr;
}

std::tm ToTm(const LocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  // days % 7 is negative before 1970, at least -6, so adding 11 keeps the sum positive. 11 is also
  // 4 more than a full week, and Thursday is 4: day 0 gives 4, day -1 gives 10 % 7 = 3, Wednesday.
  tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  tm.tm_yday = static_cast<int>(days - DaysFromCivil(t.year, 1, 1));
  // A negative value tells users of tm that it is unknown whether daylight saving time applies.
  tm.tm_isdst = -1;
  return tm;
}

std::string Put(int64_t unixMicros, const Culture& culture, std::string_view pattern) {
  const std::tm tm = ToTm(Clock::Get().ToLocal(unixMicros));
  const std::locale& loc = culture.impl().locale;
  std::ostringstream out;
  out.imbue(loc);
  std::use_facet<std::time_put<char>>(loc).put(std::ostreambuf_iterator<char>(out), out, ' ', &tm, pattern.data(),
                                               pattern.data() + pattern.size());
  return out.str();
}

// Fills the fields the pattern names; false unless the whole text was read.
bool Get(std::string_view text, const Culture& culture, std::string_view pattern, std::tm& tm) {
  const std::locale& loc = culture.impl().locale;
  std::istringstream in{std::string(text)};
  in.imbue(loc);
  std::ios_base::iostate err = std::ios_base::goodbit;
  const std::istreambuf_iterator<char> end;
  auto it = std::use_facet<std::time_get<char>>(loc).get(std::istreambuf_iterator<char>(in), end, in, err, &tm,
                                                         pattern.data(), pattern.data() + pattern.size());
  // Reaching the end of the text may set eofbit, which is no error. Comparing with end refuses
  // texts with characters left over.
  return !(err & std::ios_base::failbit) && it == end;
}

// Second 60, which tm allows for leap seconds, is refused here.
bool ValidTime(const std::tm& tm) {
  return tm.tm_hour >= 0 && tm.tm_hour <= 23 && tm.tm_min >= 0 && tm.tm_min <= 59 && tm.tm_sec >= 0 &&
         tm.tm_sec <= 59;
}

}  // namespace

Culture::Culture() : impl_(Invariant()) {}

Culture Culture::Named(std::string_view localeName) { return Culture(Lookup(localeName)); }

Culture Culture::Device() {
  const char* name = Env("LC_ALL");
  if (!name) name = Env("LC_TIME");
  if (!name) name = Env("LANG");
  return Named(name ? name : "");
}

Culture Culture::Current() {
  {
    // The inner block releases the lock before Device() runs: Lookup takes the same mutex, which
    // is not recursive, and would deadlock.
    std::lock_guard lock(g_mutex);
    if (g_current) return Culture(g_current);
  }
  return Device();
}

void Culture::SetCurrent(const Culture& culture) {
  std::lock_guard lock(g_mutex);
  g_current = culture.impl_;
}

void Culture::ResetCurrent() {
  std::lock_guard lock(g_mutex);
  g_current.reset();
}

bool Culture::IsPinned() {
  std::lock_guard lock(g_mutex);
  return g_current != nullptr;
}

const std::string& Culture::name() const { return impl_->name; }
bool Culture::known() const { return impl_->known; }

namespace DateText {

std::string FormatDateTime(int64_t unixMicros, const Culture& culture) { return Put(unixMicros, culture, "%x %X"); }

std::optional<int64_t> ParseDateTime(std::string_view text, const Culture& culture) {
  // Starts zeroed, so a day the reader never filled stays 0 and fails the range check below.
  std::tm tm{};
  if (text.empty() || !Get(text, culture, "%x %X", tm) || !ValidTime(tm)) return std::nullopt;
  const int year = tm.tm_year + 1900, month = tm.tm_mon + 1, day = tm.tm_mday;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1 || year > 9999) return std::nullopt;
  LocalDateTime local;
  local.year = year;
  local.month = month;
  local.day = day;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  const int64_t moment = Clock::Get().FromLocal(local);
  // The reader stops quietly where the text ends ("01/02/2027" reads as midnight, a missing
  // "PM" as morning) and rolls 31 April over: only a text the culture itself would write for
  // that moment counts.
  if (FormatDateTime(moment, culture) != text) return std::nullopt;
  return moment;
}

std::string FormatTimeOfDay(int64_t unixMicros, const Culture& culture) { return Put(unixMicros, culture, "%X"); }

// The date comes from the clock, so the result may already be past: "13:04:05" (de_DE) read at
// 15:00 means today's 13:04:05, not tomorrow's.
std::optional<int64_t> ParseTimeOfDay(std::string_view text, const Culture& culture) {
  std::tm tm{};
  if (text.empty() || !Get(text, culture, "%X", tm) || !ValidTime(tm)) return std::nullopt;
  LocalDateTime local = Clock::NowLocal();
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  // The text has whole seconds only. Without this the fraction of the current time would leak into
  // the result.
  local.microsecond = 0;
  const int64_t moment = Clock::Get().FromLocal(local);
  if (FormatTimeOfDay(moment, culture) != text) return std::nullopt;
  return moment;
}

std::string Now(const Culture& culture) { return FormatDateTime(Clock::NowUnixMicros(), culture); }

}  // namespace DateText

}  // namespace qe
