/*
 * Holds the rules the promotion components share, as free functions whose only lasting state is
 * the rotation counters in the player prefs. A component fetches the document, reads members
 * through GameMember, lets PickNext choose a key and move the counter, and later builds the
 * address with StoreLink and one of the referrers. Faults come back as empty values or flags, so
 * callers must test the result before using it.
 */
#include "game/services/CrossPromoSupport.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/net/Web.h"
#include "engine/platform/Platform.h"
#include "engine/services/Services.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"

namespace CrossPromoSupport {

namespace {
// A rotation list's key at a position, "" when it is not a usable key.
std::string KeyAt(const qe::JsonValue& list, int position) {
  const qe::JsonValue v = list[size_t(position)];
  return v.IsString() ? v.AsString() : std::string();
}

// Positions run from 1 to length - 1. A fresh counter of 0 and one that has run past the end both
// land on 1.
int PositionOf(int counter, int length) { return counter >= 1 && counter < length ? counter : 1; }
}  // namespace

// With 4 elements and a counter of 3, position 3 is picked and 4 is stored, which PositionOf turns
// into 1 next time. If position 3 holds the own key, the pick moves to position 1 and 2 is stored.
Pick PickNext(const qe::JsonValue& list, std::string_view counterKey, std::string_view ownKey) {
  Pick out;
  const int length = list.IsArray() ? int(list.Count()) : 0;
  if (length < 2) {
    out.empty = true;
    return out;
  }
  int position = PositionOf(qe::PlayerPrefs::GetInt(counterKey), length);
  std::string key = KeyAt(list, position);
  if (key == ownKey) {
    // Two elements mean a single usable position, so there is no other game to move to; the
    // counter stays as it was.
    if (length == 2) {
      out.ignore = true;
      return out;
    }
    qe::PlayerPrefs::SetInt(counterKey, position + 1);
    position = PositionOf(position + 1, length);
    key = KeyAt(list, position);
  }
  qe::PlayerPrefs::SetInt(counterKey, position + 1);
  out.position = position;
  out.key = std::move(key);
  // The counter has already moved past the hole, so the next call tries another position where the
  // list has one.
  if (out.key.empty()) out.empty = true;
  return out;
}

std::string EnableText(const qe::JsonValue& v) {
  if (v.IsString()) return v.AsString();
  if (v.IsNumber()) {
    const double d = v.AsNumber();
    // Only whole numbers become text: 1.0 gives "1", while 1.5 falls through to the empty result.
    if (d == double(int64_t(d))) return std::to_string(int64_t(d));
  }
  return {};
}

namespace {
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<qe::Color> ParseHtmlColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  text.remove_prefix(1);
  // Every digit is checked first, so the lambdas below never compute with Hex's -1.
  for (char c : text)
    if (Hex(c) < 0) return std::nullopt;
  auto pair = [&](size_t i) { return float(Hex(text[i]) * 16 + Hex(text[i + 1])) / 255.0f; };
  // Times 17 doubles the digit: 8 gives 136, the same as the pair "88", and F gives 255.
  auto single = [&](size_t i) { return float(Hex(text[i]) * 17) / 255.0f; };
  switch (text.size()) {
    case 3: return qe::Color{single(0), single(1), single(2), 1};
    case 4: return qe::Color{single(0), single(1), single(2), single(3)};
    case 6: return qe::Color{pair(0), pair(2), pair(4), 1};
    case 8: return qe::Color{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
  }
}

bool IsStoreId(std::string_view id) {
  if (id.empty() || id.size() > 200) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string StoreLink(std::string_view id, std::string_view referrer) {
  if (!IsStoreId(id)) return {};
  return qe::Services::Settings().storePagePrefix + std::string(id) + std::string(referrer);
}

std::string IconReferrer(std::string_view gameId) {
  // The inner "=" and "&" are percent-encoded, so the whole campaign text stays the value of the
  // one referrer parameter.
  return "&referrer=utm_source%3Dcross_promo%26utm_medium%3Dclick%26utm_campaign%3D" + std::string(gameId) +
         "%26utm_campaign%3Dwin_menu";
}
std::string PanelReferrer(std::string_view currentGameName) {
  return "&referrer=utm_source%3Dcross_promo%26utm_medium%3Dclick%26utm_campaign%3D" + std::string(currentGameName) +
         "%26utm_campaign%3Dwin_menu";
}
std::string BootUpReferrer(std::string_view gameId) {
  return "&referrer=utm_source%3Dbootup%26utm_medium%3Dclick%26utm_campaign%3D" + std::string(gameId) +
         "%26utm_campaign%3Dbootup";
}

void OpenLink(const std::string& link) {
  if (link.empty()) return;
  // The links manager is the one place that opens outside addresses; until it is in the
  // scene the platform opens the store page itself.
  if (const qe::TypeInfo* links = qe::FindType("LinksManager")) {
    auto found = qe::FindObjectsOfType(links);
    if (!found.empty()) {
      found.front()->gameObject()->SendMessage("OpenLink", qe::Arg::String(link));
      return;
    }
  }
  qe::Platform::OpenURL(link);
}

void FetchDocument(std::function<void(std::optional<qe::JsonValue>)> done) {
  const std::string url = qe::Services::Settings().crossPromoUrl;
  if (url.empty()) {
    // Even without an address the answer comes through a web callback, so callers see the same
    // order of events in both cases.
    qe::Web::Send({}, [done](const qe::WebResponse&) { done(std::nullopt); });
    return;
  }
  qe::Web::Get(url, [done, url](const qe::WebResponse& r) {
    if (!r.ok()) {
      qe::Log::Error("file: " + url + ": " + qe::WebErrorName(r.error) + (r.message.empty() ? "" : ": " + r.message));
      done(std::nullopt);
      return;
    }
    std::string why;
    auto doc = qe::JsonValue::Parse(r.body, &why);
    // Callers look members up by key from the root, so a document that parses but is not an object
    // counts as a failure.
    if (!doc || !doc->IsObject()) {
      qe::Log::Error("file: " + url + ": " + (doc ? std::string("not a JSON object") : why));
      done(std::nullopt);
      return;
    }
    done(std::move(doc));
  });
}

std::string DocumentName() {
  const std::string& url = qe::Services::Settings().crossPromoUrl;
  return url.empty() ? std::string("cross promo document") : url;
}

qe::JsonValue GameMember(const qe::JsonValue& doc, std::string_view key, std::string_view device, std::string_view member) {
  return doc[key][device][member];
}

bool PastTutorialLevels() {
  GameManager* gm = GameManager::instance.get();
  if (!gm) return true;
  // Stage 1 level 7 gives false; stage 1 level 8 and stage 2 level 3 give true. Without a game
  // manager the rule does not hold anything back.
  return !(gm->currentStage == 1 && gm->currentLevel <= 7);
}

}  // namespace CrossPromoSupport
