// The game killed at any moment (the player swipes it away, the OS ends it): the store opens
// whole afterwards and holds every frame it reported committed, never part of a frame.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "engine/store/KeyValueStore.h"
#include "store_support.h"

namespace {

using store_test::LogCapture;
using store_test::RawQuery;
using store_test::TempFolder;

constexpr const char* kCounters[] = {"frame", "coins", "stage_1_star1Level1", "spins", "currProgress"};

// Spans several pages (overflow pages) so a torn frame would show as a mismatch.
std::string FrameText(int32_t frame) {
  return std::string(1500 + size_t(frame % 3000), char('a' + frame % 26)) + ":" + std::to_string(frame);
}

// The child: frame after frame, every counter = frame number, then report the frame.
[[noreturn]] void RunWriter(const std::string& dir, int reportFd) {
  auto store = qe::OpenSqliteStore(dir);
  int32_t frame = store->GetInt("frame");
  for (int i = 0; i < 1000000; ++i) {
    ++frame;
    for (const char* key : kCounters) store->SetInt(key, frame);
    store->SetFloat("frame_float", float(frame));
    store->SetString("frame_text", FrameText(frame));
    if (frame % 25 == 0) {
      store->Save();  // pause: the full commit and the checkpoint get killed too
    } else {
      store->CommitFrame();
    }
    if (write(reportFd, &frame, sizeof frame) != sizeof frame) break;
  }
  store.reset();
  _exit(0);
}

// Ends the writer and closes the pipe whichever way the round leaves.
struct Writer {
  pid_t pid = -1;
  int fd = -1;
  ~Writer() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (fd >= 0) close(fd);
  }
};

TEST(StoreCrash, KilledAtRandomMomentsKeepsWholeFrames) {
  TempFolder dir;
  std::mt19937 rng(1234567);
  int32_t previous = 0;
  int roundsWithFrames = 0;
  constexpr int kRounds = 60;

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(dir.path(), fds[1]);
    }
    close(fds[1]);
    Writer writer{pid, fds[0]};

    int32_t lastReported = 0;
    // Most rounds kill among the commits; every fourth kill may land while opening.
    if (round % 4 != 3) {
      ASSERT_EQ(read(fds[0], &lastReported, sizeof lastReported), ssize_t(sizeof lastReported));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    writer.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";

    int32_t frame = 0;
    while (read(fds[0], &frame, sizeof frame) == ssize_t(sizeof frame)) lastReported = frame;
    roundsWithFrames += lastReported > 0;

    ASSERT_EQ(RawQuery(dir.File("prefs.db"), "PRAGMA integrity_check"), "ok");
    LogCapture log;
    auto store = qe::OpenSqliteStore(dir.path());
    ASSERT_EQ(log.Count(qe::LogLevel::Error), 0) << log.All();
    const int32_t stored = store->GetInt("frame");
    for (const char* key : kCounters) ASSERT_EQ(store->GetInt(key), stored) << key;
    if (stored > 0) {
      ASSERT_EQ(store->GetFloat("frame_float"), float(stored));
      const std::string text = store->GetString("frame_text");
      ASSERT_TRUE(text == FrameText(stored)) << "frame_text is of frame " << text.substr(text.find(':') + 1);
    }
    ASSERT_GE(stored, lastReported);
    ASSERT_GE(stored, previous);
    previous = stored;
  }
  EXPECT_GE(roundsWithFrames, kRounds / 2);
}

}  // namespace
