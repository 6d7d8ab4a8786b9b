#pragma once
// Web requests: the one way the game talks to the network (remote configuration, the analytics
// collector, downloaded documents and pictures).
//
//   qe::Web::Get("https://example.org/doc.json", [](const qe::WebResponse& r) {
//     if (r.ok()) Use(r.body);            // runs on the main thread, in a later frame
//   });
//
// Rules every request follows, whatever the backend:
// - HTTPS only; plain http only to a loopback address (127.0.0.0/8, [::1], localhost) and only
//   when the settings allow it (tests). Anything else is refused before it leaves.
// - A redirect is followed only to the same host over HTTPS (or to the same loopback origin):
//   never to plain HTTP, another scheme or another host.
// - A time limit and a size limit per request (settings, 5 s and 64 KB by default).
// - The answer is handed to the main thread at the start of a later frame, never inside the
//   call that sent it. A callback whose engine is gone is dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qe {

class Engine;

struct WebSettings {
  double timeoutSeconds = 5;
  size_t maxBytes = 64 * 1024;
  bool allowLoopbackHttp = false;
  int maxRedirects = 3;
};

struct WebResponse;

struct WebRequest {
  std::string url;
  std::string method = "GET";  // GET or POST
  std::string body;            // POST only
  std::string contentType;     // of the body
  // 0: the settings' limits.
  double timeoutSeconds = 0;
  size_t maxBytes = 0;
  // Runs on the transfer's worker thread once the answer is in, before it is handed to the
  // main thread: heavy work on the body (decoding a picture) stays off the frame loop. It may
  // change the response (drop the body, set `decoded`, turn it into an error).
  std::function<void(WebResponse&)> onWorker;
};

enum class WebError {
  None,
  Refused,    // the address broke the rules above; nothing was sent
  Network,    // could not connect, TLS failure, connection lost
  Timeout,
  TooLarge,   // the body went past the size limit
  Redirect,   // a redirect the rules forbid, or too many
  Status,     // the server answered, but not with 2xx
  Offline,    // no network facility in this run
};

struct WebResponse {
  WebError error = WebError::None;
  int status = 0;            // HTTP status, 0 when no answer came
  std::string body;          // bytes as received
  std::string contentType;   // as the server said, "" when it did not
  std::string message;       // what went wrong, for a log line
  std::string finalUrl;      // after allowed redirects
  std::shared_ptr<void> decoded;  // what the request's onWorker made of the body, if anything

  bool ok() const { return error == WebError::None; }
};

const char* WebErrorName(WebError e);

// Checks an address against the rules; false with the reason when it is refused.
bool CheckWebAddress(std::string_view url, const WebSettings& settings, std::string* why);
// Whether `next` may follow `from` as a redirect.
bool CheckWebRedirect(std::string_view from, std::string_view next, const WebSettings& settings, std::string* why);
// Splits "scheme://host[:port]/path": lower-case scheme and host, false when malformed.
bool SplitWebAddress(std::string_view url, std::string* scheme, std::string* host, int* port);

// The transport under the facility. `Send` may call `done` on any thread, once.
class WebBackend {
 public:
  virtual ~WebBackend() = default;
  virtual void Send(const WebRequest& request, const WebSettings& settings,
                    std::function<void(WebResponse)> done) = 0;
  // Stops every transfer in flight (their `done` may still run) and joins worker threads.
  virtual void Shutdown() {}
};

// libcurl on worker threads.
std::unique_ptr<WebBackend> MakeCurlWebBackend(int workers = 2);

// The facility bound to an engine (installed as one of its systems).
void InstallWeb(Engine& engine, std::unique_ptr<WebBackend> backend, WebSettings settings);

namespace Web {
using Callback = std::function<void(const WebResponse&)>;
// Without an installed facility the callback gets Offline in the next frame.
void Send(WebRequest request, Callback done);
void Get(std::string url, Callback done);
void Post(std::string url, std::string body, std::string contentType, Callback done);
const WebSettings& Settings();
bool Installed();
// Requests sent and not yet handed back (tests, benchmarks).
int InFlight();
}  // namespace Web

}  // namespace qe
