#pragma once
// Block pools for the things a frame walks by the thousand: objects, components and routine
// frames. Blocks come from large chunks in the order they are asked for, so what was created
// together lies together and a walk in creation order reads memory front to back; every block
// starts on a cache line, so the fields a frame checks first share one line.
//
// Invariants: a block never moves (pointers into it stay good until it is freed); freed blocks
// are handed out again in the order they were freed (which also keeps a stale pointer's
// block unused for as long as possible); chunks are kept for the life of the process. Sizes above kMaxPooledBytes go to the global heap.
// Any thread may allocate and free (a short lock guards each size class).
#include <cstddef>
#include <new>

namespace qe::pool {

inline constexpr size_t kLineBytes = 64;
inline constexpr size_t kMaxPooledBytes = 1024;

void* Allocate(size_t bytes);
void Free(void* block, size_t bytes) noexcept;

// Live blocks of every class (tests watch that what is freed comes back).
size_t LiveBlocks();

}  // namespace qe::pool

// Class-level allocation through the pools; `size` is the dynamic type's size (virtual
// destructors pass it), so derived classes of every size share the same two functions.
#define QE_POOLED_CLASS                                                                          \
  static void* operator new(std::size_t size) { return ::qe::pool::Allocate(size); }            \
  static void operator delete(void* p, std::size_t size) noexcept { ::qe::pool::Free(p, size); } \
  static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); } \
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }
