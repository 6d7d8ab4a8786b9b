#pragma once
// Analytics: what the player does, as events, kept on the device and optionally sent on.
//
// Two services, each writing JSON lines to its own file in the data folder:
// - AnalyticsService ("analytics.jsonl"): named events with typed parameters and a few
//   predefined event and parameter names (login, tutorial, virtual currency).
// - EngineAnalytics ("engine_analytics.jsonl"): the engine's standard level, tutorial, item,
//   ad and screen events, and custom events.
// A line is built in memory on the main thread (a few microseconds) and written with the
// store's frame commit. Each file is capped: past the cap the oldest lines go. A line torn by
// a kill mid-write is dropped at the next start; the lines before it stay. When the settings
// name a collector, lines are also posted in batches over HTTPS. Nothing personal is kept or
// sent: no device ids, no names, no addresses.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qe {

struct AnalyticsParam {
  std::string name;
  std::variant<int64_t, double, std::string> value;

  AnalyticsParam(std::string n, int v) : name(std::move(n)), value(int64_t(v)) {}
  AnalyticsParam(std::string n, int64_t v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, double v) : name(std::move(n)), value(v) {}
  AnalyticsParam(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
  AnalyticsParam(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
};
using AnalyticsParams = std::vector<AnalyticsParam>;

// One JSON-lines file with its cap. Appends go to memory; Flush writes them.
class AnalyticsLog {
 public:
  AnalyticsLog(std::string fileName, size_t maxBytes) : fileName_(std::move(fileName)), maxBytes_(maxBytes) {}

  // Appends one event line: {"seq":N,"t":unixMillis,"event":NAME,"params":{...}}.
  void Append(std::string_view event, const AnalyticsParams& params);
  // Writes pending lines to `folder`/fileName (opening and repairing the file the first
  // time). An empty folder keeps the lines in memory only. False with a log line on a fault.
  bool Flush(const std::string& folder);
  // Lines handed out for the collector since the last call (each line once).
  std::vector<std::string> TakeForCollector();
  void KeepForCollector(bool keep) { collect_ = keep; }

  const std::string& fileName() const { return fileName_; }
  size_t pendingLines() const { return pendingCount_; }
  size_t maxBytes() const { return maxBytes_; }
  // Every line written or pending in this run, newest last (tests, debug screen).
  const std::vector<std::string>& recent() const { return recent_; }

  // Drops a torn or unreadable last line and keeps the newest lines within the cap; the
  // file is replaced atomically. Returns the size of the file afterwards.
  static size_t Repair(const std::string& path, size_t maxBytes);

 private:
  bool Compact(const std::string& path, size_t incoming);

  std::string fileName_;
  size_t maxBytes_;
  std::string pending_;
  size_t pendingCount_ = 0;
  std::string openedIn_;  // the folder whose file was repaired and sized
  size_t fileBytes_ = 0;
  int64_t seq_ = 0;
  bool collect_ = false;
  std::vector<std::string> collector_;
  std::vector<std::string> recent_;
};

// The analytics service's own names for its predefined events and parameters.
namespace AnalyticsNames {
inline constexpr const char* kEventLogin = "login";
inline constexpr const char* kEventTutorialBegin = "tutorial_begin";
inline constexpr const char* kEventTutorialComplete = "tutorial_complete";
inline constexpr const char* kEventEarnVirtualCurrency = "earn_virtual_currency";
inline constexpr const char* kEventSpendVirtualCurrency = "spend_virtual_currency";
inline constexpr const char* kParameterValue = "value";
inline constexpr const char* kParameterVirtualCurrencyName = "virtual_currency_name";
inline constexpr const char* kParameterItemName = "item_name";
}  // namespace AnalyticsNames

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void SetCollectionEnabled(bool on) = 0;
  virtual void LogEvent(std::string_view name, const AnalyticsParams& params = {}) = 0;
};

class EngineAnalytics {
 public:
  enum class Currency { Soft, Premium };
  virtual ~EngineAnalytics() = default;
  virtual void LevelStart(std::string_view level) = 0;
  virtual void LevelComplete(std::string_view level) = 0;
  virtual void LevelFail(std::string_view level) = 0;
  virtual void LevelSkip(std::string_view level) = 0;
  virtual void TutorialStart() = 0;
  virtual void TutorialComplete() = 0;
  virtual void ItemAcquired(Currency currency, std::string_view context, double amount, std::string_view itemId) = 0;
  // A rewarded ad watched to the end; network and placement may be empty.
  virtual void AdComplete(std::string_view network, std::string_view placement, const AnalyticsParams& data) = 0;
  virtual void ScreenVisit(std::string_view screen, const AnalyticsParams& data) = 0;
  virtual void CustomEvent(std::string_view name, const AnalyticsParams& data) = 0;
};

// Both services over their JSON-lines logs.
class FileAnalytics : public AnalyticsService {
 public:
  explicit FileAnalytics(AnalyticsLog& log) : log_(log) {}
  void SetCollectionEnabled(bool on) override { enabled_ = on; }
  void LogEvent(std::string_view name, const AnalyticsParams& params) override {
    if (enabled_) log_.Append(name, params);
  }
  bool collectionEnabled() const { return enabled_; }

 private:
  AnalyticsLog& log_;
  bool enabled_ = false;  // until the game turns collection on
};

class FileEngineAnalytics : public EngineAnalytics {
 public:
  explicit FileEngineAnalytics(AnalyticsLog& log) : log_(log) {}
  void LevelStart(std::string_view level) override { log_.Append("level_start", {{"level", std::string(level)}}); }
  void LevelComplete(std::string_view level) override { log_.Append("level_complete", {{"level", std::string(level)}}); }
  void LevelFail(std::string_view level) override { log_.Append("level_fail", {{"level", std::string(level)}}); }
  void LevelSkip(std::string_view level) override { log_.Append("level_skip", {{"level", std::string(level)}}); }
  void TutorialStart() override { log_.Append("tutorial_start", {}); }
  void TutorialComplete() override { log_.Append("tutorial_complete", {}); }
  void ItemAcquired(Currency currency, std::string_view context, double amount, std::string_view itemId) override;
  void AdComplete(std::string_view network, std::string_view placement, const AnalyticsParams& data) override;
  void ScreenVisit(std::string_view screen, const AnalyticsParams& data) override;
  void CustomEvent(std::string_view name, const AnalyticsParams& data) override;

 private:
  AnalyticsLog& log_;
};

}  // namespace qe
