// Libraries opened at run time: a missing library or symbol is one log line naming it, and the
// caller goes on without it; a present one binds every listed function.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/LazyLibrary.h"
#include "engine/core/Log.h"

namespace {

// Gathers Error-level log lines while it lives. The sink captures `this`, so the destructor must
// clear it before `lines` goes away.
struct Errors {
  std::vector<std::string> lines;
  Errors() {
    qe::Log::SetSink([this](qe::LogLevel level, std::string_view line) {
      if (level == qe::LogLevel::Error) lines.emplace_back(line);
    });
    qe::Log::SetEcho(false);
  }
  ~Errors() {
    qe::Log::SetSink(nullptr);
    qe::Log::SetEcho(true);
  }
};

// At namespace scope so that the binder lambdas can fill them without capturing anything.
const SDL_version* (*linkedVersion)() = nullptr;
int (*noSuchCall)() = nullptr;

TEST(LazyLibrary, FaultsAreOneLineNamingTheLibraryOrTheSymbolAndAreNotRetried) {
  struct Case {
    const char* soname;
    qe::LazyLibrary::Binder bind;
    const char* named;
  };
  const Case cases[] = {
      {"libquillory-absent.so.7", nullptr, "libquillory-absent.so.7"},
      {"libSDL2_mixer-2.0.so.0",
       [](qe::LazyLibrary& lib) {
         // This symbol is expected to resolve, so the single error line has to name the second
         // one.
         lib.Bind(linkedVersion, "Mix_Linked_Version");
         lib.Bind(noSuchCall, "Mix_NoSuchCall");
       },
       "Mix_NoSuchCall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname);
    Errors errors;
    qe::LazyLibrary lib(c.soname, c.bind);
    EXPECT_FALSE(lib.Ready());
    // A repeat call still fails but adds no line: the count of 1 below covers both calls.
    EXPECT_FALSE(lib.Ready());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find(c.named), std::string::npos) << errors.lines[0];
  }
}

TEST(LazyLibrary, BindsTheListedFunctionsOnceFromAnyThread) {
  Errors errors;
  int binds = 0;
  // Lets the captureless binder reach the local `binds`; assigned separately because a static's
  // initializer runs only once per process.
  static int* counter = nullptr;
  counter = &binds;
  qe::LazyLibrary lib("libSDL2_mixer-2.0.so.0", [](qe::LazyLibrary& l) {
    ++*counter;
    l.Bind(linkedVersion, "Mix_Linked_Version");
  });
  std::vector<std::thread> threads;
  // Four threads compete for the first Ready(); `binds` is a plain int, read only after every
  // join.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&lib] { EXPECT_TRUE(lib.Ready()); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(binds, 1);
  ASSERT_NE(linkedVersion, nullptr);
  EXPECT_EQ(linkedVersion()->major, SDL_MIXER_MAJOR_VERSION);
  EXPECT_TRUE(errors.lines.empty());
}

}  // namespace
