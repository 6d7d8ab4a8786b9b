#pragma once
// Web requests in tests: answers come from a function the test sets (by default every
// request gets a network error), and every request is remembered. Answers still reach the
// game through the facility, in a later frame. Nothing leaves the process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/Web.h"

namespace qe {

class ScriptedWebBackend : public WebBackend {
 public:
  struct Shared {
    std::function<WebResponse(const WebRequest&)> answer;
    std::vector<WebRequest> requests;
    // While set, answers wait in `held` until Release().
    bool hold = false;
    std::vector<std::function<void()>> held;
    void Release() {
      auto h = std::move(held);
      held.clear();
      for (auto& f : h) f();
    }
  };

  explicit ScriptedWebBackend(std::shared_ptr<Shared> shared = std::make_shared<Shared>()) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared() const { return shared_; }

  void Send(const WebRequest& request, const WebSettings& settings, std::function<void(WebResponse)> done) override {
    shared_->requests.push_back(request);
    WebResponse r;
    if (shared_->answer) {
      r = shared_->answer(request);
    } else {
      r.error = WebError::Network;
      r.message = "scripted: no answer";
    }
    if (r.ok() && r.body.size() > (request.maxBytes ? request.maxBytes : settings.maxBytes)) {
      r.error = WebError::TooLarge;
      r.body.clear();
      r.message = "more than " + std::to_string(request.maxBytes) + " bytes";
    }
    if (shared_->hold) {
      shared_->held.push_back([done = std::move(done), r]() mutable { done(std::move(r)); });
      return;
    }
    done(std::move(r));
  }

  // A 200 answer with a body.
  static WebResponse Ok(std::string body, std::string contentType = "application/json") {
    WebResponse r;
    r.status = 200;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace qe
