#include "engine/services/Services.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Web.h"
#include "engine/platform/Platform.h"
#include "engine/services/HouseAdCard.h"

namespace qe {

namespace {

class ServicesSystem : public System {
 public:
  // Members are built in declaration order: settings_ comes first because the logs and remote_
  // read it, not the moved-from parameter, and the logs precede the analytics objects built on
  // them.
  explicit ServicesSystem(ServiceSettings settings, std::unique_ptr<AdNetwork> network)
      : settings_(std::move(settings)),
        network_(std::move(network)),
        analyticsLog_(Services::kAnalyticsFile, settings_.analyticsMaxFileBytes),
        engineLog_(Services::kEngineAnalyticsFile, settings_.analyticsMaxFileBytes),
        analytics_(analyticsLog_),
        engineAnalytics_(engineLog_),
        remote_(settings_.remoteConfigUrl, settings_.remoteConfigMinFetchIntervalSeconds) {
    // Decided once, here: an enabled collector without an address counts as off, and both logs are
    // told the same answer that gates Collect.
    collecting_ = settings_.collectorEnabled && !settings_.collectorUrl.empty();
    analyticsLog_.KeepForCollector(collecting_);
    engineLog_.KeepForCollector(collecting_);
  }

  void OnLateFrame(int64_t realDelta) override {
    network_->Tick(realDelta);
    if (collecting_) Collect(realDelta);
  }
  void OnCommit() override { Flush(); }
  void OnPause(bool paused) override {
    if (paused) Flush();
  }
  void OnShutdown() override { Flush(); }

  void Flush() {
    const std::string folder = Platform::DataFolder();
    analyticsLog_.Flush(folder);
    engineLog_.Flush(folder);
  }

  // Batches both logs' lines to the collector; one post in flight, lines kept (up to a cap)
  // while the collector cannot be reached.
  void Collect(int64_t realDelta) {
    // The line goes in unquoted, so it has to be a JSON value itself. A line {"a":1} from the
    // engine log becomes {"log":"engine","line":{"a":1}}.
    for (auto* log : {&analyticsLog_, &engineLog_})
      for (std::string& l : log->TakeForCollector()) {
        std::string tagged = "{\"log\":\"";
        tagged += log == &analyticsLog_ ? "analytics" : "engine";
        tagged += "\",\"line\":";
        tagged += l;
        tagged += '}';
        batch_.push_back(std::move(tagged));
      }
    constexpr size_t kMaxKept = 2000;
    // The oldest lines go first: 2050 waiting lines lose the first 50.
    if (batch_.size() > kMaxKept) batch_.erase(batch_.begin(), batch_.begin() + long(batch_.size() - kMaxKept));
    // Nanoseconds to seconds. The clock also runs while nothing waits, so the first line after a
    // long quiet spell can go out at once.
    sinceSend_ += double(realDelta) / 1e9;
    if (posting_ || batch_.empty()) return;
    // Either condition is enough to send: with the default settings, 20 waiting lines or 30
    // seconds since the last post began.
    if (int(batch_.size()) < settings_.collectorBatchSize && sinceSend_ < settings_.collectorIntervalSeconds) return;
    sinceSend_ = 0;
    // Lets a backlog drain faster than one batch at a time, yet bounds the body: a batch size of
    // 20 sends at most 80 lines.
    const size_t n = std::min(batch_.size(), size_t(settings_.collectorBatchSize) * 4);
    std::string body;
    for (size_t i = 0; i < n; ++i) {
      // Copied rather than moved, because the lines must still be in batch_ if the post fails.
      body += batch_[i];
      body += '\n';
    }
    // Set before the call, since the callback is what clears it.
    posting_ = true;
    inFlight_ = n;
    Web::Post(settings_.collectorUrl, std::move(body), "application/x-ndjson", [this](const WebResponse& r) {
      posting_ = false;
      if (r.ok()) {
        batch_.erase(batch_.begin(), batch_.begin() + long(std::min(inFlight_, batch_.size())));
        ++posted_;
      } else if (!warnedCollector_) {
        warnedCollector_ = true;  // once per run: the game goes on, lines wait for the next try
        Log::Warn("analytics: " + settings_.collectorUrl + ": " + WebErrorName(r.error) +
                  (r.message.empty() ? "" : ": " + r.message) + "; lines kept for later");
      }
    });
  }

  ServiceSettings settings_;
  std::unique_ptr<AdNetwork> network_;
  AnalyticsLog analyticsLog_, engineLog_;
  FileAnalytics analytics_;
  FileEngineAnalytics engineAnalytics_;
  RemoteConfig remote_;
  bool collecting_ = false, posting_ = false, warnedCollector_ = false;
  std::vector<std::string> batch_;
  size_t inFlight_ = 0;
  double sinceSend_ = 0;
  int posted_ = 0;
};

// Null both without a current engine and when that engine has no services installed.
ServicesSystem* Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<ServicesSystem>() : nullptr;
}

// The stand-ins used when no services are installed.
struct Inert {
  ServiceSettings settings;
  NoAdNetwork ads;
  AnalyticsLog analyticsLog{Services::kAnalyticsFile, 64 * 1024}, engineLog{Services::kEngineAnalyticsFile, 64 * 1024};
  FileAnalytics analytics{analyticsLog};
  FileEngineAnalytics engineAnalytics{engineLog};
  RemoteConfig remote{"", 0};
};
// Built on first use and kept until the program ends, so its state is shared by all callers that
// find no installed services.
Inert& Stand() {
  static Inert inert;
  return inert;
}

}  // namespace

void RegisterServiceTypes() { Register<HouseAdCard>("HouseAdCard"); }

void InstallServices(Engine& engine, ServicesOptions options) {
  // The first installation wins; a second call ignores its options, including a network passed in
  // them.
  if (engine.GetSystem<ServicesSystem>()) return;
  RegisterServiceTypes();
  ServiceSettings s = options.settings ? *options.settings
                                       : ServiceSettings::Load(engine.options().assetsDir + "/config/services.json");
  std::unique_ptr<AdNetwork> network = std::move(options.adNetwork);
  // A network from the caller overrides the one named in the settings. The house network is built
  // from `s` before `s` is moved into the system below; swapping the two would hand it emptied
  // settings.
  if (!network) {
    if (s.adNetwork == "house") network = std::make_unique<HouseAdNetwork>(s);
    else network = std::make_unique<NoAdNetwork>();
  }
  engine.AddSystem(std::make_unique<ServicesSystem>(std::move(s), std::move(network)));
}

namespace Services {
const ServiceSettings& Settings() {
  ServicesSystem* s = Current();
  return s ? s->settings_ : Stand().settings;
}
AdNetwork& Ads() {
  ServicesSystem* s = Current();
  return s ? *s->network_ : static_cast<AdNetwork&>(Stand().ads);
}
AnalyticsService& Analytics() {
  ServicesSystem* s = Current();
  return s ? static_cast<AnalyticsService&>(s->analytics_) : Stand().analytics;
}
EngineAnalytics& EngineEvents() {
  ServicesSystem* s = Current();
  return s ? static_cast<EngineAnalytics&>(s->engineAnalytics_) : Stand().engineAnalytics;
}
RemoteConfig& Remote() {
  ServicesSystem* s = Current();
  return s ? s->remote_ : Stand().remote;
}
AnalyticsLog& AnalyticsFile() {
  ServicesSystem* s = Current();
  return s ? s->analyticsLog_ : Stand().analyticsLog;
}
AnalyticsLog& EngineAnalyticsFile() {
  ServicesSystem* s = Current();
  return s ? s->engineLog_ : Stand().engineLog;
}
void Flush() {
  if (ServicesSystem* s = Current()) s->Flush();
}
}  // namespace Services

}  // namespace qe
