#pragma once
// Internal: the running tweens of an engine (creation order).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/time/Tween.h"

namespace qe {

struct TweenRec {
  uint64_t id = 0;
  Handle target;  // a GameObject
  std::function<void()> capture;         // reads the start value (when the delay ends)
  std::function<void(double)> apply;     // progress 0..1 (beyond 1 for incremental loops)
  std::function<void()> onComplete;
  int64_t duration = 0, delay = 0, elapsed = 0;
  int loops = 1, loopIndex = 0;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool realtime = false;
  int64_t skipFrame = -1;  // a tween made during a frame does not consume that frame
  bool started = false;
  bool dead = false;
};

// `list` is in id order (ids grow, removal keeps order): a handle's look-up is a binary search,
// and a tick finds a tween again by its index after each callback, never by a scan.
struct Engine::TweenState {
  std::vector<TweenRec> list;
  uint64_t nextId = 1;
  TweenRec* Find(uint64_t id) {
    auto it = std::lower_bound(list.begin(), list.end(), id, [](const TweenRec& t, uint64_t v) { return t.id < v; });
    return it != list.end() && it->id == id && !it->dead ? &*it : nullptr;
  }
  void Tick(int64_t gameDelta, int64_t realDelta);
};

}  // namespace qe
