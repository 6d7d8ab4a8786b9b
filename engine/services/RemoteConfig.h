#pragma once
// Remote configuration: typed defaults registered by the game, one JSON document fetched from
// the address in the settings (through the web facility), activation, typed reads.
//
//   rc.SetDefaults({{"ads", false}, {"count", 0}, {"typeDelay", "delay"}});
//   rc.Fetch(0, [&](RemoteConfig::FetchOutcome o) { if (rc.info().lastStatus == Success) ... });
//
// The document is one JSON object of key -> boolean, number or string. A document that is not
// JSON, not an object, too large, slow, a non-2xx answer or a forbidden redirect fails the
// fetch with one log line naming the address, and the values stay as they were. A value of
// another type than its default is not given out (one log line) so the caller keeps its own.
// Fetches closer together than the settings' interval are throttled.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/json/Json.h"

namespace qe {

class RemoteConfig {
 public:
  using Value = std::variant<bool, int64_t, double, std::string>;
  enum class FetchOutcome { Completed, Canceled, Faulted };
  enum class LastFetchStatus { None, Success, Failure, Pending };
  enum class FailureReason { None, Throttled, Error };
  struct FetchInfo {
    LastFetchStatus lastStatus = LastFetchStatus::None;
    FailureReason reason = FailureReason::None;
    int64_t fetchTimeMicros = 0;        // wall-clock time of the last successful fetch
    int64_t throttledEndTimeMicros = 0; // when a throttled fetch may be tried again
  };

  RemoteConfig(std::string url, double minFetchIntervalSeconds)
      : url_(std::move(url)), minIntervalMicros_(int64_t(minFetchIntervalSeconds * 1e6)) {}

  // The platform's dependency check; the answer comes in a later frame (always available here).
  void CheckDependencies(std::function<void(bool available, const std::string& status)> done);

  void SetDefaults(std::vector<std::pair<std::string, Value>> defaults);
  // Asks the address for the document; `done` runs on the main thread in a later frame.
  void Fetch(double cacheExpirationSeconds, std::function<void(FetchOutcome)> done);
  // Makes the last fetched document the active one; `done(changed)` in a later frame.
  void Activate(std::function<void(bool changed)> done);
  const FetchInfo& info() const { return info_; }

  // The active value, else the default. Nothing when neither has the key or the value is of
  // another kind (logged once per key and document).
  std::optional<bool> GetBool(const std::string& key);
  std::optional<int64_t> GetLong(const std::string& key);
  std::optional<double> GetDouble(const std::string& key);
  std::optional<std::string> GetString(const std::string& key);

  const std::string& url() const { return url_; }
  int fetches() const { return fetches_; }

 private:
  const JsonValue* Active(const std::string& key);
  const Value* Default(const std::string& key) const;
  void WrongType(const std::string& key, const char* expected, const JsonValue& got);

  std::string url_;
  int64_t minIntervalMicros_;
  std::vector<std::pair<std::string, Value>> defaults_;
  std::optional<JsonValue> fetched_, active_;
  JsonValue scratch_;
  FetchInfo info_;
  int64_t lastAttemptMicros_ = 0;
  bool attempted_ = false;
  int fetches_ = 0;
  std::vector<std::string> warned_;
};

}  // namespace qe
