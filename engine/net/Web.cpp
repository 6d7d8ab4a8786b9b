/*
 * Parses and checks web addresses, and carries requests from the game to a backend and the answers
 * back to the main thread. Web::Send finds the current engine's WebSystem, which fills in missing
 * limits, checks the address and passes the request on with a deliver callback. That callback may
 * run on any thread; it posts the answer to the engine through a shared Mailbox. The Mailbox
 * outlives the system as long as a callback holds it, and its engine pointer is cleared at
 * shutdown so that late answers are dropped.
 */
#include "engine/net/Web.h"

#include <atomic>
#include <cctype>
#include <mutex>

#include "engine/core/Engine.h"

namespace qe {

const char* WebErrorName(WebError e) {
  switch (e) {
    case WebError::None: return "ok";
    case WebError::Refused: return "address refused";
    case WebError::Network: return "network error";
    case WebError::Timeout: return "timed out";
    case WebError::TooLarge: return "too large";
    case WebError::Redirect: return "redirect refused";
    case WebError::Status: return "bad status";
    case WebError::Offline: return "offline";
  }
  // Reached only by a value outside the enum.
  return "?";
}

bool SplitWebAddress(std::string_view url, std::string* scheme, std::string* host, int* port) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  std::string s(url.substr(0, sep));
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(sep + 3);
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return false;  // no credentials in addresses
  std::string h;
  int p = s == "https" ? 443 : s == "http" ? 80 : 0;
  // A bracketed IPv6 host has colons of its own, so the port is looked for after the bracket. The
  // brackets stay in the host, the form IsLoopbackHost compares with.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    h = std::string(authority.substr(0, close + 1));
    authority = authority.substr(close + 1);
  } else {
    const size_t colon = authority.find(':');
    h = std::string(authority.substr(0, colon));
    authority = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
  }
  if (!authority.empty()) {
    // What is left must be a colon and one to five digits. That bounds v at 99999, so it cannot
    // overflow; 70000 gets this far and fails the range test below.
    if (authority.front() != ':' || authority.size() < 2 || authority.size() > 6) return false;
    int v = 0;
    for (char c : authority.substr(1)) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v <= 0 || v > 65535) return false;
    p = v;
  }
  if (h.empty()) return false;
  for (char& c : h) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme) *scheme = s;
  if (host) *host = h;
  if (port) *port = p;
  return true;
}

namespace {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 written as four decimal parts
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0, digits = 0;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

bool Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

bool CheckWebAddress(std::string_view url, const WebSettings& settings, std::string* why) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative and be refused as
  // control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return Refuse(why, "address has spaces or control characters");
  std::string scheme, host;
  int port = 0;
  if (!SplitWebAddress(url, &scheme, &host, &port)) return Refuse(why, "not an address");
  if (scheme == "https") return true;
  if (scheme == "http") {
    if (!IsLoopbackHost(host)) return Refuse(why, "plain http is refused (https only)");
    if (!settings.allowLoopbackHttp) return Refuse(why, "plain http to loopback is off in the settings");
    return true;
  }
  return Refuse(why, "scheme \"" + scheme + "\" is refused (https only)");
}

// The target must first pass as an address in its own right, then against the hop it came from.
// Perform calls this for each hop with the address it just fetched.
bool CheckWebRedirect(std::string_view from, std::string_view next, const WebSettings& settings, std::string* why) {
  std::string s0, h0, s1, h1;
  int p0 = 0, p1 = 0;
  if (!SplitWebAddress(from, &s0, &h0, &p0) || !SplitWebAddress(next, &s1, &h1, &p1))
    return Refuse(why, "redirect to something that is not an address");
  if (!CheckWebAddress(next, settings, why)) return false;
  // Still needed after CheckWebAddress, which lets loopback http through when the settings allow
  // it.
  if (s0 == "https" && s1 != "https") return Refuse(why, "redirect from https to plain http");
  if (h0 != h1) return Refuse(why, "redirect to another host (" + h1 + ")");
  if (s1 == "http" && (s0 != "http" || p0 != p1)) return Refuse(why, "redirect to another origin");
  return true;
}

// ---- The facility -------------------------------------------------------------------------

namespace {

// Shared with the callbacks in flight: the engine they post to, while it lives.
struct Mailbox {
  // Guards engine. A delivery holds it while posting, so shutdown cannot clear the pointer between
  // the test and the post.
  std::mutex m;
  Engine* engine = nullptr;
  // Raised by the sender and lowered on the main thread, both without taking m, hence atomic.
  std::atomic<int> inFlight{0};
};

class WebSystem : public System {
 public:
  WebSystem(Engine& engine, std::unique_ptr<WebBackend> backend, WebSettings settings)
      : backend_(std::move(backend)), settings_(settings), box_(std::make_shared<Mailbox>()) {
    box_->engine = &engine;
  }
  ~WebSystem() override { OnShutdown(); }

  // The engine is cleared first, so answers that arrive while the backend stops are dropped. The
  // lock must be released before Shutdown, which may join a worker that is waiting for it in
  // deliver. The destructor calls this again.
  void OnShutdown() override {
    {
      std::lock_guard<std::mutex> lock(box_->m);
      box_->engine = nullptr;
    }
    if (backend_) backend_->Shutdown();
  }

  void Send(WebRequest request, Web::Callback done) {
    if (request.timeoutSeconds <= 0) request.timeoutSeconds = settings_.timeoutSeconds;
    if (request.maxBytes == 0) request.maxBytes = settings_.maxBytes;
    box_->inFlight.fetch_add(1);
    std::shared_ptr<Mailbox> box = box_;
    // Captures the Mailbox and not this, so it stays valid if the system goes first. It moves done
    // out, so it may be called once only.
    auto deliver = [box, done = std::move(done), onWorker = request.onWorker](WebResponse r) mutable {
      // Runs before the lock is taken, so slow decoding does not hold up other deliveries or
      // shutdown.
      if (onWorker) onWorker(r);
      std::lock_guard<std::mutex> lock(box->m);
      if (!box->engine) return;
      box->engine->PostToMainThread([box, done = std::move(done), r = std::move(r)] {
        box->inFlight.fetch_sub(1);
        if (done) done(r);
      });
    };
    std::string why;
    // A refusal takes the same path as an answer, so the game's callback is posted and never runs
    // inside Send.
    if (!CheckWebAddress(request.url, settings_, &why)) {
      WebResponse r;
      r.error = WebError::Refused;
      r.message = why;
      deliver(std::move(r));
      return;
    }
    backend_->Send(request, settings_, std::move(deliver));
  }

  const WebSettings& settings() const { return settings_; }
  int inFlight() const { return box_->inFlight.load(); }

 private:
  std::unique_ptr<WebBackend> backend_;
  WebSettings settings_;
  std::shared_ptr<Mailbox> box_;
};

WebSystem* Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<WebSystem>() : nullptr;
}

// Settings() returns a reference, so the defaults need storage that outlasts the call.
const WebSettings kDefaults;

}  // namespace

void InstallWeb(Engine& engine, std::unique_ptr<WebBackend> backend, WebSettings settings) {
  // The first installation wins; a later backend is destroyed unused.
  if (engine.GetSystem<WebSystem>()) return;
  engine.AddSystem(std::make_unique<WebSystem>(engine, std::move(backend), settings));
}

namespace Web {

void Send(WebRequest request, Callback done) {
  if (WebSystem* w = Current()) {
    w->Send(std::move(request), std::move(done));
    return;
  }
  // Without an engine there is no main thread to post to, and the callback is dropped.
  if (Engine* e = Engine::Current())
    e->PostToMainThread([done = std::move(done)] {
      WebResponse r;
      r.error = WebError::Offline;
      r.message = "no network facility";
      if (done) done(r);
    });
}

void Get(std::string url, Callback done) {
  WebRequest r;
  r.url = std::move(url);
  Send(std::move(r), std::move(done));
}

void Post(std::string url, std::string body, std::string contentType, Callback done) {
  WebRequest r;
  r.url = std::move(url);
  r.method = "POST";
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  Send(std::move(r), std::move(done));
}

// The reference points into the installed system, so it should not be kept past the engine's
// shutdown.
const WebSettings& Settings() {
  WebSystem* w = Current();
  return w ? w->settings() : kDefaults;
}

bool Installed() { return Current() != nullptr; }

int InFlight() {
  WebSystem* w = Current();
  return w ? w->inFlight() : 0;
}

}  // namespace Web

}  // namespace qe
