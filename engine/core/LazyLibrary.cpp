/*
 * Opens shared libraries at run time and looks up their symbols. Libraries marked for preload put
 * themselves in one list as they are constructed, and a worker later calls Ready on each. Direct
 * callers take the same once-only path, so whichever comes first does the work.
 */
#include "engine/core/LazyLibrary.h"

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace qe {
namespace {

// Function-local so that the list exists when a static LazyLibrary registers, whatever order
// source files initialise in.
std::vector<LazyLibrary*>& Preloads() {
  static std::vector<LazyLibrary*> list;
  return list;
}

// Joined at exit: a process that ends during the preload waits for the loader to finish.
struct Preloader {
  std::thread thread;
  ~Preloader() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

LazyLibrary::LazyLibrary(const char* soname, Binder bind, bool preload)
    : soname_(soname), bind_(bind), preload_(preload) {
  if (preload_) Preloads().push_back(this);
}

bool LazyLibrary::Ready() {
  // A failed attempt uses up the flag too: later calls return false without retrying.
  std::call_once(once_, [this] {
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      Log::Error(std::string("library ") + soname_ + ": cannot be opened" + (why ? std::string(": ") + why : ""));
      return;
    }
    if (bind_) bind_(*this);
    if (missing_) {
      Log::Error(std::string("library ") + soname_ + ": has no " + missing_);
      return;
    }
    ok_.store(true, std::memory_order_release);
  });
  return ok_.load(std::memory_order_acquire);
}

void* LazyLibrary::Find(const char* name) {
  void* p = handle_ ? dlsym(handle_, name) : nullptr;
  // Only the first missing name is kept, as a pointer, so its text must outlive this call.
  if (!p && !missing_) missing_ = name;
  return p;
}

void LazyLibrary::PreloadAsync(void (*first)()) {
  static Preloader preloader;
  static std::once_flag started;
  std::call_once(started, [first] {
    preloader.thread = std::thread([first] {
      if (first) first();
      for (LazyLibrary* lib : Preloads()) lib->Ready();
    });
  });
}

}  // namespace qe
