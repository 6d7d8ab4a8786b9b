#include "engine/core/Pool.h"

#include <array>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_POOL_ASAN 1
#endif
#endif

#ifdef QE_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks and the unused rest of a chunk stay poisoned, so a read through a stale pointer
// is reported as it would be for the global heap (until the block is handed out again).
#define QE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QE_POISON(p, n) ((void)(p), (void)(n))
#define QE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qe::pool {
namespace {

constexpr size_t kClasses = kMaxPooledBytes / kLineBytes;
constexpr size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  // Freed blocks, oldest first: a scene freed in creation order is handed out again in that
  // order, so the next scene's objects lie in memory in the order the frame walks them.
  FreeBlock* free = nullptr;
  FreeBlock* freeTail = nullptr;
  char* bump = nullptr;       // the unused rest of the newest chunk
  char* end = nullptr;
  size_t live = 0;
};

struct Pools {
  std::mutex mutex;
  std::array<SizeClass, kClasses> classes;
  std::vector<void*> chunks;  // kept so the memory stays reachable (and reused) until exit
};

// Never destroyed: blocks may be freed by objects that outlive static destruction order.
Pools& State() {
  static Pools* pools = new Pools();
  return *pools;
}

size_t ClassOf(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kLineBytes; }

}  // namespace

void* Allocate(size_t bytes) {
  if (bytes > kMaxPooledBytes) return ::operator new(bytes);
  const size_t c = ClassOf(bytes);
  const size_t blockBytes = (c + 1) * kLineBytes;
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  SizeClass& sc = p.classes[c];
  ++sc.live;
  if (FreeBlock* b = sc.free) {
    QE_UNPOISON(b, blockBytes);
    sc.free = b->next;
    if (!sc.free) sc.freeTail = nullptr;
    return b;
  }
  if (size_t(sc.end - sc.bump) < blockBytes) {
    char* chunk = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t(kLineBytes)));
    p.chunks.push_back(chunk);
    QE_POISON(chunk, kChunkBytes);
    sc.bump = chunk;
    sc.end = chunk + kChunkBytes;
  }
  void* block = sc.bump;
  sc.bump += blockBytes;
  QE_UNPOISON(block, blockBytes);
  return block;
}

void Free(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kMaxPooledBytes) {
    ::operator delete(block);
    return;
  }
  const size_t c = ClassOf(bytes);
  const size_t blockBytes = (c + 1) * kLineBytes;
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  SizeClass& sc = p.classes[c];
  --sc.live;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = nullptr;
  if (FreeBlock* tail = sc.freeTail) {
    QE_UNPOISON(tail, sizeof(FreeBlock));
    tail->next = b;
    QE_POISON(tail, blockBytes);
  } else {
    sc.free = b;
  }
  sc.freeTail = b;
  QE_POISON(block, blockBytes);
}

size_t LiveBlocks() {
  Pools& p = State();
  std::lock_guard<std::mutex> lock(p.mutex);
  size_t n = 0;
  for (const SizeClass& sc : p.classes) n += sc.live;
  return n;
}

}  // namespace qe::pool
