/*
 * Fetches a JSON object of settings from the web and answers typed questions from it, falling back
 * on defaults given by the game. A fetched document waits in fetched_ and changes nothing until
 * Activate moves it to active_, so the game chooses the moment its values change. The getters look
 * in active_ first and use a default only when the key is absent there; a key of the wrong type
 * gives no value at all.
 */
#include "engine/services/RemoteConfig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/net/Web.h"
#include "engine/services/AdNetwork.h"
#include "engine/time/WallClock.h"

namespace qe {

void RemoteConfig::CheckDependencies(std::function<void(bool, const std::string&)> done) {
  PostNextFrame([done = std::move(done)] {
    if (done) done(true, "Available");
  });
}

// Replaces the whole list; earlier defaults are not merged in.
void RemoteConfig::SetDefaults(std::vector<std::pair<std::string, Value>> defaults) { defaults_ = std::move(defaults); }

void RemoteConfig::Fetch(double cacheExpirationSeconds, std::function<void(FetchOutcome)> done) {
  const int64_t now = Clock::NowUnixMicros();
  // The longer wait wins: an expiration of 60 gives 60,000,000 microseconds, and 0 leaves the
  // minimum interval in force.
  const int64_t interval = std::max<int64_t>(minIntervalMicros_, int64_t(cacheExpirationSeconds * 1e6));
  // Comes before the interval test, which would overwrite the Pending status of the fetch still
  // running.
  if (info_.lastStatus == LastFetchStatus::Pending) {
    PostNextFrame([done = std::move(done)] {
      if (done) done(FetchOutcome::Canceled);
    });
    return;
  }
  // The interval runs from the last attempt, even a failed one. Attempt at 100 s, interval 60 s,
  // call at 130 s: refused, with 160 s as the end time. attempted_ lets the first call through.
  if (attempted_ && now - lastAttemptMicros_ < interval) {
    info_.lastStatus = LastFetchStatus::Failure;
    info_.reason = FailureReason::Throttled;
    info_.throttledEndTimeMicros = lastAttemptMicros_ + interval;
    PostNextFrame([done = std::move(done)] {
      if (done) done(FetchOutcome::Faulted);
    });
    return;
  }
  attempted_ = true;
  lastAttemptMicros_ = now;
  ++fetches_;
  // Set before the request starts, so a second Fetch is cancelled until this one ends.
  info_.lastStatus = LastFetchStatus::Pending;
  info_.reason = FailureReason::None;
  // Records the failure only; each caller still has to run `done` itself. Neither fetched_ nor
  // active_ is touched.
  auto fail = [this](const std::string& what) {
    Log::Warn("remote config: " + (url_.empty() ? std::string("(no address)") : url_) + ": " + what +
              "; values kept");
    info_.lastStatus = LastFetchStatus::Failure;
    info_.reason = FailureReason::Error;
  };
  if (url_.empty()) {
    // Not a fault: a build without a remote address plays on its defaults.
    PostNextFrame([this, done = std::move(done)] {
      Log::Info("remote config: no address in the settings; defaults in force");
      info_.lastStatus = LastFetchStatus::Failure;
      info_.reason = FailureReason::Error;
      if (done) done(FetchOutcome::Faulted);
    });
    return;
  }
  // The callback holds `this`, so the object must outlive the request.
  Web::Get(url_, [this, fail, done = std::move(done)](const WebResponse& r) {
    if (!r.ok()) {
      fail(std::string(WebErrorName(r.error)) + (r.message.empty() ? "" : ": " + r.message));
      if (done) done(FetchOutcome::Faulted);
      return;
    }
    std::string error;
    auto doc = JsonValue::Parse(r.body, &error);
    if (!doc) {
      fail("not JSON: " + error);
      if (done) done(FetchOutcome::Faulted);
      return;
    }
    if (!doc->IsObject()) {
      fail("expected an object of key and value");
      if (done) done(FetchOutcome::Faulted);
      return;
    }
    // Replaces an earlier document that was never activated; active_ stays as it is.
    fetched_ = std::move(doc);
    info_.lastStatus = LastFetchStatus::Success;
    info_.fetchTimeMicros = Clock::NowUnixMicros();
    if (done) done(FetchOutcome::Completed);
  });
}

void RemoteConfig::Activate(std::function<void(bool)> done) {
  // Read before the move below. True means a document was waiting, even if its values equal the
  // old ones.
  const bool changed = fetched_.has_value();
  if (fetched_) {
    active_ = std::move(fetched_);
    // A moved-from optional still counts as holding a value; without the reset the next Activate
    // would put an emptied document in force.
    fetched_.reset();
    // New values may be wrong in new ways, so each key may warn again.
    warned_.clear();
  }
  PostNextFrame([done = std::move(done), changed] {
    if (done) done(changed);
  });
}

const JsonValue* RemoteConfig::Active(const std::string& key) {
  if (!active_ || !active_->Has(key)) return nullptr;
  // The value is copied into one shared member, so the returned pointer is good only until the
  // next lookup overwrites it.
  scratch_ = (*active_)[key];
  return &scratch_;
}

// The first match wins when a key is listed twice. The pointer lasts until SetDefaults replaces
// the list.
const RemoteConfig::Value* RemoteConfig::Default(const std::string& key) const {
  for (auto& [k, v] : defaults_)
    if (k == key) return &v;
  return nullptr;
}

void RemoteConfig::WrongType(const std::string& key, const char* expected, const JsonValue& got) {
  // One warning per key until the next activation, as getters may be called often.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  Log::Warn("remote config: " + url_ + ": \"" + key + "\": expected " + expected + ", got " + got.Dump() +
            "; value kept");
}

std::optional<bool> RemoteConfig::GetBool(const std::string& key) {
  if (const JsonValue* v = Active(key)) {
    if (v->IsBool()) return v->AsBool();
    WrongType(key, "true or false", *v);
    return std::nullopt;
  }
  if (const Value* d = Default(key); d && std::holds_alternative<bool>(*d)) return std::get<bool>(*d);
  return std::nullopt;
}

std::optional<int64_t> RemoteConfig::GetLong(const std::string& key) {
  if (const JsonValue* v = Active(key)) {
    const double n = v->AsNumber(0.5);
    // Accepts 3.0 as 3 and refuses 3.5. The bound lies below the int64_t limit of about 9.22e18,
    // so the cast cannot overflow.
    if (v->IsNumber() && std::floor(n) == n && std::fabs(n) < 9.0e18) return int64_t(n);
    WrongType(key, "a whole number", *v);
    return std::nullopt;
  }
  if (const Value* d = Default(key); d && std::holds_alternative<int64_t>(*d)) return std::get<int64_t>(*d);
  return std::nullopt;
}

std::optional<double> RemoteConfig::GetDouble(const std::string& key) {
  if (const JsonValue* v = Active(key)) {
    if (v->IsNumber()) return v->AsNumber();
    WrongType(key, "a number", *v);
    return std::nullopt;
  }
  if (const Value* d = Default(key)) {
    if (std::holds_alternative<double>(*d)) return std::get<double>(*d);
    // A whole-number default also serves here, 2 becoming 2.0; GetLong does not take a double
    // default in return.
    if (std::holds_alternative<int64_t>(*d)) return double(std::get<int64_t>(*d));
  }
  return std::nullopt;
}

std::optional<std::string> RemoteConfig::GetString(const std::string& key) {
  if (const JsonValue* v = Active(key)) {
    // Numbers are not turned into text: 5 under this key gives no value, while an empty string is
    // a valid one.
    if (v->IsString()) return v->AsString();
    WrongType(key, "a string", *v);
    return std::nullopt;
  }
  if (const Value* d = Default(key); d && std::holds_alternative<std::string>(*d)) return std::get<std::string>(*d);
  return std::nullopt;
}

}  // namespace qe
