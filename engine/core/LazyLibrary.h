#pragma once
// A shared library opened on its first use, with its symbols kept to itself. A start then does
// not load and relocate, before main(), libraries it needs later or never (each brings its own
// dozen), and the global symbol scope the GPU driver is relocated against stays small.
//
// A user lists the functions it calls in an X-macro and declares same-named pointers in its own
// namespace with QE_LAZY_DECLARE: unqualified calls inside that namespace then reach the
// pointers, not the linked names.
#include <atomic>
#include <mutex>

namespace qe {

class LazyLibrary {
 public:
  using Binder = void (*)(LazyLibrary&);
  // `soname` is the versioned file name (the one the linker would have recorded).
  LazyLibrary(const char* soname, Binder bind, bool preload = false);

  // Opens the library and binds its functions, once; false, logged once naming the library
  // (and the first symbol it lacks), when that failed. Safe on any thread: a caller that comes
  // while another thread opens it waits for that.
  bool Ready();
  const char* soname() const { return soname_; }

  // For the binder: a function or data symbol of the library or of the ones under it.
  template <class T>
  void Bind(T*& slot, const char* name) {
    slot = reinterpret_cast<T*>(Find(name));
  }
  void* Find(const char* name);

  // Opens every library made with `preload` on one worker thread, once. Call it as early as
  // possible: while a library loads, every symbol another thread looks up waits for it (SDL's
  // start looks up hundreds, the GPU driver loads under the same lock). `first`, given by the
  // first caller, runs there before them: loads that only warm the loader for another's open.
  static void PreloadAsync(void (*first)() = nullptr);

 private:
  const char* soname_;
  Binder bind_;
  bool preload_;
  std::once_flag once_;
  void* handle_ = nullptr;
  const char* missing_ = nullptr;
  std::atomic<bool> ok_{false};
};

}  // namespace qe

#define QE_LAZY_DECLARE(f) decltype(&::f) f = nullptr;
#define QE_LAZY_BIND(f) lib.Bind(f, #f);
#define QE_LAZY_EXTERN(f) extern decltype(&::f) f;
