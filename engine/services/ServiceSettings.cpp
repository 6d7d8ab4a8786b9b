/*
 * Turns the text of a JSON document into a ServiceSettings, all or nothing. Load reads a file
 * whole and hands it to FromText, which copies the defaults, overwrites the copy member by member
 * through one Reader, and checks the Reader at the end. Missing members keep their defaults, while
 * a single fault anywhere discards the whole copy and the untouched defaults are returned. Parsing
 * goes on after a fault, so members read later are still visited but can no longer change the
 * outcome.
 */
#include "engine/services/ServiceSettings.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/json/Json.h"

namespace qe {

// The desktop id doubles as the answer after the switch, so a value outside the enumerators still
// gets a valid reference. The reference points into this object and lives no longer than it does.
const std::string& ServiceSettings::RewardedAdUnit(PlatformKind kind) const {
  switch (kind) {
    case PlatformKind::Android: return rewardedAdUnitAndroid;
    case PlatformKind::IOS: return rewardedAdUnitIos;
    case PlatformKind::Desktop: break;
  }
  return rewardedAdUnitDesktop;
}

namespace {

// Reads one member when it is there with the right type; a wrong type is a fault.
struct Reader {
  // Held by reference: the label passed in must outlive the Reader.
  const std::string& label;
  std::string fault;

  // Keeps the first fault and drops later ones, so one log line is written per document. A timeout
  // of 500 gives "label: web.timeoutSeconds: expected a number from 0.050000 to 120.000000".
  void Fault(const std::string& path, const std::string& what) {
    if (fault.empty()) fault = label + ": " + path + ": " + what;
  }
  // Leaves `out` untouched when the member is absent or of the wrong type; that is how a default
  // survives.
  void Str(const JsonValue& o, const char* key, const std::string& path, std::string& out) {
    if (!o.Has(key)) return;
    if (!o[key].IsString()) return Fault(path + "." + key, "expected a string");
    out = o[key].AsString();
  }
  void Bool(const JsonValue& o, const char* key, const std::string& path, bool& out) {
    if (!o.Has(key)) return;
    if (!o[key].IsBool()) return Fault(path + "." + key, "expected true or false");
    out = o[key].AsBool();
  }
  // Both bounds are inclusive.
  void Num(const JsonValue& o, const char* key, const std::string& path, double lo, double hi, double& out) {
    if (!o.Has(key)) return;
    const double v = o[key].AsNumber(lo - 1);
    // Written as a negated "in range" test so that a NaN, which fails both comparisons, is refused
    // too.
    if (!o[key].IsNumber() || !(v >= lo && v <= hi))
      return Fault(path + "." + key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = v;
  }
};

}  // namespace

ServiceSettings ServiceSettings::FromText(const std::string& text, const std::string& label) {
  ServiceSettings s;
  std::string error;
  auto doc = JsonValue::Parse(text, &error);
  if (!doc || !doc->IsObject()) {
    Log::Error(label + ": " + (doc ? "expected an object" : "not JSON: " + error));
    return s;
  }
  ServiceSettings out = s;
  Reader r{label, {}};
  const JsonValue web = (*doc)["web"];
  // Num writes doubles, so integer settings pass through locals and are narrowed after the range
  // check. A refused number leaves its local at the default; a fraction is cut, so 2.7 redirects
  // become 2.
  double timeout = out.web.timeoutSeconds, bytes = double(out.web.maxBytes), redirects = out.web.maxRedirects;
  r.Num(web, "timeoutSeconds", "web", 0.05, 120, timeout);
  r.Num(web, "maxBytes", "web", 1, 64.0 * 1024 * 1024, bytes);
  r.Num(web, "maxRedirects", "web", 0, 10, redirects);
  r.Bool(web, "allowLoopbackHttp", "web", out.web.allowLoopbackHttp);
  out.web.timeoutSeconds = timeout;
  out.web.maxBytes = size_t(bytes);
  out.web.maxRedirects = int(redirects);

  const JsonValue ads = (*doc)["ads"];
  r.Str(ads, "sdkKey", "ads", out.sdkKey);
  const JsonValue units = ads["rewardedAdUnitIds"];
  r.Str(units, "android", "ads.rewardedAdUnitIds", out.rewardedAdUnitAndroid);
  r.Str(units, "ios", "ads.rewardedAdUnitIds", out.rewardedAdUnitIos);
  r.Str(units, "desktop", "ads.rewardedAdUnitIds", out.rewardedAdUnitDesktop);
  r.Str(ads, "network", "ads", out.adNetwork);
  // Tests the resulting value, not the member, so a document without "network" passes on the
  // default "house".
  if (out.adNetwork != "house" && out.adNetwork != "none") r.Fault("ads.network", "expected \"house\" or \"none\"");
  const JsonValue house = ads["house"];
  r.Str(house, "prefab", "ads.house", out.houseAdPrefab);
  r.Bool(house, "fillFails", "ads.house", out.houseAdFillFails);
  r.Num(house, "loadSeconds", "ads.house", 0, 60, out.houseAdLoadSeconds);
  r.Num(house, "countdownSeconds", "ads.house", 0, 60, out.houseAdCountdownSeconds);
  const JsonValue games = house["games"];
  for (size_t i = 0; i < games.Count(); ++i) {
    HouseGame g;
    r.Str(games[i], "title", "ads.house.games[" + std::to_string(i) + "]", g.title);
    r.Str(games[i], "picture", "ads.house.games[" + std::to_string(i) + "]", g.picture);
    r.Str(games[i], "url", "ads.house.games[" + std::to_string(i) + "]", g.url);
    // rfind with position 0 can match only at the start, which makes this a case-sensitive prefix
    // test. An empty url is allowed and means no store page.
    if (!g.url.empty() && g.url.rfind("https://", 0) != 0)
      r.Fault("ads.house.games[" + std::to_string(i) + "].url", "expected an https address");
    // A faulty entry is appended as well; the fault already recorded discards the whole list with
    // `out`.
    out.houseGames.push_back(std::move(g));
  }

  const JsonValue an = (*doc)["analytics"];
  double maxFile = double(out.analyticsMaxFileBytes), batch = out.collectorBatchSize;
  r.Num(an, "maxFileBytes", "analytics", 1024, 64.0 * 1024 * 1024, maxFile);
  const JsonValue col = an["collector"];
  r.Bool(col, "enabled", "analytics.collector", out.collectorEnabled);
  r.Str(col, "url", "analytics.collector", out.collectorUrl);
  r.Num(col, "batchSize", "analytics.collector", 1, 1000, batch);
  r.Num(col, "intervalSeconds", "analytics.collector", 0.01, 86400, out.collectorIntervalSeconds);
  out.analyticsMaxFileBytes = size_t(maxFile);
  out.collectorBatchSize = int(batch);

  const JsonValue rc = (*doc)["remoteConfig"];
  r.Str(rc, "url", "remoteConfig", out.remoteConfigUrl);
  r.Num(rc, "minFetchIntervalSeconds", "remoteConfig", 0, 7 * 86400.0, out.remoteConfigMinFetchIntervalSeconds);

  const JsonValue cp = (*doc)["crossPromo"];
  r.Str(cp, "url", "crossPromo", out.crossPromoUrl);
  r.Str(cp, "storePagePrefix", "crossPromo", out.storePagePrefix);

  if (!r.fault.empty()) {
    Log::Error(r.fault);
    return s;
  }
  return out;
}

// The path doubles as the label, so faults found in the text name the file.
ServiceSettings ServiceSettings::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Warn(path + ": cannot be read; services run on their defaults");
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return FromText(ss.str(), path);
}

}  // namespace qe
