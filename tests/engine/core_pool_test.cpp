// Block pools under objects, components and routine frames: alignment, reuse in the order of
// freeing, nothing kept after a destroy, and frames that walk lists of pooled things while
// the things come and go.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Pool.h"
#include "support/CoreProbes.h"

namespace {

TEST(Pool, BlocksStartOnACacheLineAndComeBackInTheOrderFreed) {
  for (size_t bytes : {size_t(1), size_t(40), size_t(64), size_t(65), size_t(200), qe::pool::kMaxPooledBytes}) {
    SCOPED_TRACE(bytes);
    const size_t live = qe::pool::LiveBlocks();
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i) {  // more than one chunk of the larger classes
      void* b = qe::pool::Allocate(bytes);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % qe::pool::kLineBytes, 0u);
      std::memset(b, 0xAB, bytes);  // the whole block is ours (the sanitizer checks the bounds)
      blocks.push_back(b);
    }
    EXPECT_EQ(qe::pool::LiveBlocks(), live + blocks.size());
    for (void* b : blocks) qe::pool::Free(b, bytes);
    EXPECT_EQ(qe::pool::LiveBlocks(), live);
    // Freed in creation order, handed out again in creation order.
    std::vector<void*> again;
    for (size_t i = 0; i < blocks.size(); ++i) again.push_back(qe::pool::Allocate(bytes));
    EXPECT_EQ(again, blocks);
    for (void* b : again) qe::pool::Free(b, bytes);
  }
  // Larger blocks come from the global heap and are not counted.
  const size_t live = qe::pool::LiveBlocks();
  void* big = qe::pool::Allocate(qe::pool::kMaxPooledBytes + 1);
  EXPECT_EQ(qe::pool::LiveBlocks(), live);
  qe::pool::Free(big, qe::pool::kMaxPooledBytes + 1);
}

// Objects, components and routines made and destroyed over several frames: every frame
// updates exactly the live components once, in the order they were added, and once all are
// gone every block is back in its pool.
TEST(Pool, ObjectsComponentsAndRoutinesComeAndGoWithoutLosingOrLeakingABlock) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  h.Step();
  const size_t baseline = qe::pool::LiveBlocks();
  std::vector<qe::Ref<probes::Probe>> live;
  int ticks = 0;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 200; ++i) {
      qe::GameObject* go = qe::CreateGameObject("P" + std::to_string(round) + "_" + std::to_string(i));
      auto* p = go->AddComponent<probes::Probe>();
      if (i % 3 == 0) p->StartCoroutine(p->Counter(&ticks));
      live.emplace_back(p);
    }
    h.Step();  // Start runs; Update from the next frame on
    std::vector<int> before;
    for (auto& r : live) before.push_back(r->updates);
    h.Step();
    for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(live[i]->updates, before[i] + 1) << i;
    // Every other one goes (objects and lone components alike), freeing blocks the next round reuses.
    std::vector<qe::Ref<probes::Probe>> kept;
    for (size_t i = 0; i < live.size(); ++i) {
      if (i % 2 == 0) {
        if (i % 4 == 0)
          qe::Destroy(live[i]->gameObject());
        else
          qe::Destroy(live[i].get());
      } else {
        kept.push_back(live[i]);
      }
    }
    h.Step();
    for (size_t i = 0; i < live.size(); i += 2) EXPECT_EQ(live[i].get(), nullptr);
    live = kept;
  }
  EXPECT_GT(ticks, 0);
  for (auto& r : live) qe::Destroy(r->gameObject());
  // Objects that lost their component keep an empty object each: find and destroy them too.
  for (qe::GameObject* go : h.engine().AllObjects(true))
    if (go->name[0] == 'P' && go->name.find('_') != std::string::npos) qe::Destroy(go);
  h.Step(2);  // the second frame drops the routines of the destroyed owners
  EXPECT_EQ(qe::pool::LiveBlocks(), baseline);
}

}  // namespace
