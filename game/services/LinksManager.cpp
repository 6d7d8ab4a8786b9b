/*
 * Loads the outside addresses from a settings file when the component wakes, and opens them on
 * request. The button methods pick or build an address and pass it to Open, which tests it before
 * the platform gets it. Until LoadSettings has run, the address fields start out empty, and Open
 * only logs an error for an empty one. Methods that have an event invoke it after Open, whatever
 * Open answered.
 */
#include "game/services/LinksManager.h"

#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/platform/Platform.h"

qe::Ref<LinksManager> LinksManager::instance;

namespace {

constexpr const char* kFile = "config/links.json";
constexpr const char* kSubject = "Feedback about Quillory";
constexpr const char* kBody = "Hello Vesk Games Team,\r\nI have comments about your game:";

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

}  // namespace

void LinksManager::Awake() {
  // Loading comes first because the file may set urlSite; a moreGames page copied before that
  // would be overwritten.
  LoadSettings();
  if (!instance) instance = this;
  // A later manager's more-games page still replaces the site of the first one.
  if (!moreGames.empty())
    if (LinksManager* first = instance.get()) first->urlSite = moreGames;
}

void LinksManager::LoadSettings() {
  qe::Engine* engine = qe::Engine::Current();
  if (!engine) return;
  const std::string path = engine->options().assetsDir + "/" + kFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    qe::Log::Error(std::string(kFile) + ": cannot be read; no outside address opens");
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string error;
  const std::optional<qe::JsonValue> doc = qe::JsonValue::Parse(ss.str(), &error);
  if (!doc || !doc->IsObject()) {
    qe::Log::Error(std::string(kFile) + ": " + (error.empty() ? "not an object" : error));
    return;
  }
  struct Entry {
    const char* key;
    std::string* field;
  };
  const Entry entries[] = {
      {"urlFacebook", &urlFacebook},           {"urlTwitter", &urlTwitter},
      {"android_urlMoreGames", &android_urlMoreGames}, {"iOS_urlMoreGames", &iOS_urlMoreGames},
      {"urlSite", &urlSite},                   {"urlPrivacy", &urlPrivacy},
      {"urlTerms", &urlTerms},                 {"urlPrivacyPolicy", &urlPrivacyPolicy},
      {"storePagePrefix", &storePagePrefix},   {"storeScheme", &storeScheme},
      {"androidWebPrefix", &androidWebPrefix}, {"iosWebPrefix", &iosWebPrefix},
      {"feedbackEmail", &feedbackEmail},       {"idGame_android", &idGame_android},
      {"idGame_iOS", &idGame_iOS},             {"idGame_amazon", &idGame_amazon},
  };
  for (const Entry& e : entries) {
    // A null value keeps what the field already holds. A value of another type costs only its own
    // entry: the loop logs it and goes on with the rest.
    const qe::JsonValue v = (*doc)[e.key];
    if (v.IsNull()) continue;
    if (!v.IsString()) {
      qe::Log::Error(std::string(kFile) + ": " + e.key + ": not a text");
      continue;
    }
    // A scene-set id wins over the file's.
    if (!e.field->empty() && std::string_view(e.key).starts_with("idGame")) continue;
    *e.field = v.AsString();
  }
}

// Compares the text before the first colon, in lower case, so HTTPS passes like https. An address
// with no colon, or with nothing before it, is refused. storeScheme must be set without its colon,
// or it never matches.
bool LinksManager::SchemeAllowed(std::string_view url) const {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string scheme = Lower(url.substr(0, colon));
  for (char c : scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
  if (scheme == "http" || scheme == "https" || scheme == "mailto") return true;
  return !storeScheme.empty() && scheme == Lower(storeScheme);
}

bool LinksManager::Open(const std::string& url) const {
  if (url.empty()) {
    qe::Log::Error("LinksManager: no address set; nothing opens");
    return false;
  }
  // Bytes are read as unsigned, or UTF-8 bytes from 0x80 up could turn negative and count as below
  // 0x20. This test runs before the scheme test, whose log line quotes the address and could
  // otherwise be split by a line break.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) {
      qe::Log::Error("LinksManager: refused an address with a control character");
      return false;
    }
  if (!SchemeAllowed(url)) {
    qe::Log::Error("LinksManager: refused \"" + url.substr(0, 80) + "\": scheme not allowed");
    return false;
  }
  qe::Platform::OpenURL(url);
  return true;
}

void LinksManager::Facebook() {
  Open(urlFacebook);
  onFacebookEvent.Invoke();
}

void LinksManager::Twitter() {
  Open(urlTwitter);
  onTwitterEvent.Invoke();
}

void LinksManager::MoreGames() {
  Open(android_urlMoreGames);
  onMoreGamesEvent.Invoke();
}

void LinksManager::Site() { Open(urlSite); }
void LinksManager::RateIt() { Open(storePagePrefix + idGame_android); }
void LinksManager::Link_Android() { Open(androidWebPrefix + idGame_android); }
void LinksManager::Link_iOS() { Open(iosWebPrefix + idGame_iOS); }
void LinksManager::TermsConditions() { Open(urlTerms); }
void LinksManager::PrivacyPolicy() { Open(urlPrivacyPolicy); }
void LinksManager::OpenLink(std::string str) { Open(str); }

// Works in two passes. The first turns a real plus into %2B, so a plus left for the second pass
// stands for a space: "a b+c" becomes "a+b%2Bc" and then "a%20b%2Bc".
std::string LinksManager::MailEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string form;
  // The byte must be unsigned, since c >> 4 indexes the 16 hex digits; 0xC3 gives 12 and 3,
  // written as %C3.
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')';
    if (plain) form += char(c);
    else if (c == ' ') form += '+';
    else {
      form += '%';
      form += kHex[c >> 4];
      form += kHex[c & 15];
    }
  }
  std::string out;
  for (char c : form) {
    if (c == '+') out += "%20";
    else out += c;
  }
  return out;
}

// Escaping turns the line break in kBody into %0D%0A; left raw, it would make Open refuse the
// address for its control characters.
std::string LinksManager::FeedbackMailto() const {
  return "mailto:" + feedbackEmail + "?subject=" + MailEscape(kSubject) + "&body=" + MailEscape(kBody);
}

void LinksManager::SendEmail() { Open(FeedbackMailto()); }

void LinksManager::Describe(qe::Reflect<LinksManager> r) {
  r.Static(&LinksManager::instance);
  QE_FIELD(r, idGame_iOS);
  QE_FIELD(r, idGame_android);
  QE_FIELD(r, idGame_amazon);
  QE_FIELD(r, moreGames);
  QE_FIELD(r, onFacebookEvent);
  QE_FIELD(r, onTwitterEvent);
  QE_FIELD(r, onMoreGamesEvent);
  QE_METHOD(r, Facebook);
  QE_METHOD(r, Twitter);
  QE_METHOD(r, MoreGames);
  QE_METHOD(r, Site);
  QE_METHOD(r, RateIt);
  QE_METHOD(r, Link_Android);
  QE_METHOD(r, Link_iOS);
  QE_METHOD(r, TermsConditions);
  QE_METHOD(r, PrivacyPolicy);
  QE_METHOD(r, OpenLink);
  QE_METHOD(r, SendEmail);
}
