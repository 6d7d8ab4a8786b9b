// libcurl under the web facility: a few worker threads, each running one transfer at a time
// with curl's easy interface. Redirects are followed by hand so every hop passes the rules.
// libcurl and the two dozen libraries under it are opened by the first transfer, not at
// program start, where loading them cost a start-up 10-15 ms before the window.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <curl/curl.h>

#include "engine/net/Web.h"

namespace qe {
namespace {

// Holds the libcurl functions that Api() looks up at run time, so the program does not link
// against the library. The decltype fields take their signatures from curl.h; the two variadic
// functions are spelled out.
struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  // Set when every symbol was found. Api() hands out the table only then, so callers need not test
  // single pointers.
  bool ok = false;
};

// Null when libcurl cannot be opened; safe on any thread.
const Curl* Api() {
  // A function-local static is built once even when several workers arrive together. A failure is
  // remembered too: later calls return null without trying to open the library again.
  static const Curl api = [] {
    Curl c;
    // RTLD_NOW resolves symbols at once, so a broken library fails here and not in the middle of a
    // transfer. The handle is never closed, which keeps the pointers valid.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    auto get = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      return fn != nullptr;
    };
    c.ok = get(c.global_init, "curl_global_init") && get(c.easy_init, "curl_easy_init") &&
           get(c.easy_setopt, "curl_easy_setopt") && get(c.easy_perform, "curl_easy_perform") &&
           get(c.easy_getinfo, "curl_easy_getinfo") && get(c.easy_cleanup, "curl_easy_cleanup") &&
           get(c.easy_strerror, "curl_easy_strerror") && get(c.slist_append, "curl_slist_append") &&
           get(c.slist_free_all, "curl_slist_free_all");
    // Must come before the first easy_init. Inside the static's initialiser it runs once, on one
    // thread.
    if (c.ok) c.global_init(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return api.ok ? &api : nullptr;
}

// Holds its own request and settings, so a job can wait in the queue after the caller of Send has
// returned.
struct Job {
  WebRequest request;
  WebSettings settings;
  std::function<void(WebResponse)> done;
};

// What curl's callbacks share with Perform through their user pointer. Each hop gets a new one, so
// the body of a redirect answer does not count towards the next hop's limit.
struct Transfer {
  std::string body;
  std::string contentType;
  size_t limit = 0;
  bool tooLarge = false;
  const std::atomic<bool>* stop = nullptr;
};

// Checks before appending, so body never grows past limit. With a limit of 65536 and 60000 bytes
// held, a chunk of 5536 still fits and one of 5537 ends the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->limit) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

// A non-zero result makes curl abort. This is how Shutdown interrupts a running transfer, so its
// join need not wait for the full time limit; Perform then reports a Network error.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->stop->load() ? 1 : 0;
}

// Blocks the calling worker until there is an answer or an error. Each turn of the loop is one hop
// with a curl handle of its own, and failures come back inside the response.
WebResponse Perform(const Job& job, const std::atomic<bool>& stop) {
  WebResponse out;
  std::string url = job.request.url;
  const auto started = std::chrono::steady_clock::now();
  const auto budget = std::chrono::duration<double>(job.request.timeoutSeconds);
  for (int hop = 0;; ++hop) {
    // The time limit covers the whole chain of redirects, not each hop: with 5 s allowed and 1.2 s
    // spent, the next hop gets 3.8 s.
    const double left = budget.count() - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (left <= 0) {
      out.error = WebError::Timeout;
      out.message = "no answer within " + std::to_string(job.request.timeoutSeconds) + " s";
      return out;
    }
    const Curl* api = Api();
    if (!api) {
      out.error = WebError::Network;
      out.message = "libcurl could not be opened";
      return out;
    }
    CURL* c = api->easy_init();
    if (!c) {
      out.error = WebError::Network;
      out.message = "curl_easy_init failed";
      return out;
    }
    Transfer t;
    t.limit = job.request.maxBytes;
    t.stop = &stop;
    // Curl writes here while it works, so the buffer must outlive the handle. It starts zeroed so
    // that an empty first byte means curl left no text, and easy_strerror is used instead.
    char errbuf[CURL_ERROR_SIZE] = {0};
    api->easy_setopt(c, CURLOPT_URL, url.c_str());
    api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which would be unsound with several worker
    // threads.
    api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Curl takes 0 as "no limit". The extra millisecond keeps a remainder such as 0.0004 s, which
    // truncates to 0, from removing the limit.
    api->easy_setopt(c, CURLOPT_TIMEOUT_MS, long(left * 1000) + 1);
    api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(left * 1000) + 1);
    // Lets curl give up early when the server declares a larger size; OnBody catches bodies whose
    // size was not declared.
    api->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.request.maxBytes));
    api->easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    api->easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Curl calls the progress function only when this is turned off.
    api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api->easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    api->easy_setopt(c, CURLOPT_USERAGENT, "quillory");
    api->easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* headers = nullptr;
    if (job.request.method == "POST") {
      api->easy_setopt(c, CURLOPT_POST, 1L);
      // Curl keeps this pointer and does not copy the bytes; job outlives the transfer. The
      // explicit size lets a body contain zero bytes.
      api->easy_setopt(c, CURLOPT_POSTFIELDS, job.request.body.data());
      api->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.request.body.size()));
      const std::string type = "Content-Type: " + (job.request.contentType.empty() ? std::string("application/octet-stream")
                                                                                    : job.request.contentType);
      headers = api->slist_append(headers, type.c_str());
      api->easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode rc = api->easy_perform(c);
    long status = 0;
    api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* type = nullptr;
    api->easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    char* location = nullptr;
    api->easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    // The type and location pointers belong to the handle, so both are copied before easy_cleanup.
    const std::string next = location ? location : "";
    if (type) t.contentType = type;
    api->easy_cleanup(c);
    api->slist_free_all(headers);

    out.status = int(status);
    out.finalUrl = url;
    // Tested before the other codes: when OnBody stops a transfer, curl reports a write error,
    // which would otherwise end up as Network.
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      out.error = WebError::TooLarge;
      out.message = "more than " + std::to_string(job.request.maxBytes) + " bytes";
      return out;
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
      out.error = WebError::Timeout;
      out.message = "no answer within " + std::to_string(job.request.timeoutSeconds) + " s";
      return out;
    }
    if (rc != CURLE_OK) {
      out.error = WebError::Network;
      out.message = errbuf[0] ? errbuf : api->easy_strerror(rc);
      return out;
    }
    // A 3xx answer without a target falls through and ends as a Status error.
    if (status >= 300 && status < 400 && !next.empty()) {
      std::string why;
      // hop counts the redirects already followed. With maxRedirects 3, hops 0 to 2 may redirect
      // and a redirect at hop 3 is refused, so at most four requests go out.
      if (hop >= job.settings.maxRedirects) {
        out.error = WebError::Redirect;
        out.message = "too many redirects";
        return out;
      }
      if (!CheckWebRedirect(url, next, job.settings, &why)) {
        out.error = WebError::Redirect;
        out.message = why;
        return out;
      }
      url = next;
      continue;
    }
    out.body = std::move(t.body);
    out.contentType = std::move(t.contentType);
    // The body and content type are already filled in, so a caller can still read what the server
    // sent with an error status.
    if (status < 200 || status >= 300) {
      out.error = WebError::Status;
      out.message = "status " + std::to_string(status);
    }
    return out;
  }
}

// A queue served by a fixed set of threads. m_ guards jobs_ and each change of stop_; no transfer
// or callback runs while it is held.
class CurlWebBackend : public WebBackend {
 public:
  explicit CurlWebBackend(int workers) {
    // A count below 1 still gives one worker. The threads start in the constructor body, when all
    // the members they use exist.
    for (int i = 0; i < (workers < 1 ? 1 : workers); ++i) threads_.emplace_back([this] { Run(); });
  }
  ~CurlWebBackend() override { Shutdown(); }

  void Send(const WebRequest& request, const WebSettings& settings, std::function<void(WebResponse)> done) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (!stop_) {
        jobs_.push_back({request, settings, std::move(done)});
        cv_.notify_one();
        return;
      }
    }
    // Reached after the lock is released, so done, which runs here on the caller's thread, may
    // call the backend again without deadlock.
    WebResponse r;
    r.error = WebError::Offline;
    r.message = "network facility stopped";
    done(std::move(r));
  }

  void Shutdown() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      // Makes a second call harmless; the destructor always makes one.
      if (stop_) return;
      stop_ = true;
    }
    cv_.notify_all();
    // Joined without holding m_, because a waiting worker must take it again to see stop_ and
    // leave.
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job.done(Perform(job, stop_));
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  // Atomic because OnProgress reads it during a transfer without taking m_.
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace

std::unique_ptr<WebBackend> MakeCurlWebBackend(int workers) { return std::make_unique<CurlWebBackend>(workers); }

}  // namespace qe
