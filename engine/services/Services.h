#pragma once
// The services around play, bound to an engine: the ad network, both analytics services and
// the remote configuration, all configured from `config/services.json`.
//
//   qe::InstallServices(engine, {});                   // the settings file, the house network
//   qe::Services::Ads().LoadRewarded(unit);            // game code reaches them through here
//
// Without an installed set, calls go to inert stand-ins: ads never become ready, analytics
// lines are kept in memory only, remote values are the defaults.
#include <memory>
#include <optional>

#include "engine/services/AdNetwork.h"
#include "engine/services/Analytics.h"
#include "engine/services/RemoteConfig.h"
#include "engine/services/ServiceSettings.h"

namespace qe {

class Engine;

struct ServicesOptions {
  // Unset: read from the engine's assets folder.
  std::optional<ServiceSettings> settings;
  // Unset: the network the settings name.
  std::unique_ptr<AdNetwork> adNetwork;
};

void InstallServices(Engine& engine, ServicesOptions options);
// Registers HouseAdCard (idempotent).
void RegisterServiceTypes();

namespace Services {
const ServiceSettings& Settings();
AdNetwork& Ads();
AnalyticsService& Analytics();
EngineAnalytics& EngineEvents();
RemoteConfig& Remote();
// The two logs (tests, debug tools).
AnalyticsLog& AnalyticsFile();
AnalyticsLog& EngineAnalyticsFile();
// Writes pending analytics lines now (the engine does it with every store commit).
void Flush();
inline constexpr const char* kAnalyticsFile = "analytics.jsonl";
inline constexpr const char* kEngineAnalyticsFile = "engine_analytics.jsonl";
}  // namespace Services

}  // namespace qe
