#pragma once
// Internal: the running tweens of an engine (creation order).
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

struct Engine::TweenState {
  std::vector<TweenRec> list;
  uint64_t nextId = 1;
  TweenRec* Find(uint64_t id) {
    for (auto& t : list)
      if (t.id == id && !t.dead) return &t;
    return nullptr;
  }
  void Tick(int64_t gameDelta, int64_t realDelta);
};

}  // namespace qe
