#pragma once
// Work that completes over frames (a scene load or unload), polled by routines.
#include <memory>

namespace qe {

// Done exactly once the work is complete; failed says it completed without doing its work.
class AsyncOperation {
 public:
  struct State {
    bool done = false;
    bool failed = false;
    float progress = 0;
  };
  AsyncOperation() : state_(std::make_shared<State>()) {}
  explicit AsyncOperation(std::shared_ptr<State> s) : state_(std::move(s)) {}
  bool isDone() const { return state_->done; }
  bool failed() const { return state_->failed; }
  float progress() const { return state_->progress; }
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

// Single replaces every other scene (kept-alive objects stay); Additive adds to them.
enum class LoadSceneMode { Single, Additive };

}  // namespace qe
