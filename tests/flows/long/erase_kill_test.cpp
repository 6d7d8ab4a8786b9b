// Erasing progress is all or nothing: a game killed at random moments while it erases through
// the settings' dialog and writes progress again leaves, every time, either the old progress
// whole or a fresh store, never a mix.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/store/KeyValueStore.h"
#include "flows/nav_support.h"
#include "support/TempFolder.h"

using namespace nav_test;

namespace {

constexpr int kMarkers = 40;

std::string Marker(int i) { return "stage_" + std::to_string(1 + i / 20) + "_openLevel" + std::to_string(2 + i % 20); }

void WriteOldProgress() {
  for (int i = 0; i < kMarkers; ++i) qe::PlayerPrefs::SetInt(Marker(i), 1);
  qe::PlayerPrefs::SetInt("coins", 777);
}

// The child: the whole game on the save folder, erasing through the dialog and playing on.
[[noreturn]] void RunGame(const std::string& save, int report) {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = NavAssets();
  o.saveDir = save;
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  qe::Harness h(o);
  if (!h.Load("Preloader")) _exit(2);
  h.StepUntil([] { return MenuManager::instance && MenuManager::instance->mainMenu->onScene; }, 300);
  h.StepSeconds(1);
  MenuManager* mm = MenuManager::instance.get();
  for (int round = 0;; ++round) {
    if (Menu* consent = mm->edprMenu.get()) consent->Hide();
    WriteOldProgress();
    h.Step();
    h.Tap("Canvas/MainMenu/Content/Settings");
    h.StepSeconds(0.4);
    h.Tap("Canvas/SettingsMenu/Panel/Erase");
    h.StepSeconds(0.4);
    h.Tap("Canvas/AskMenu/Panel/Ok");
    h.StepUntil([&] { return qe::PlayerPrefs::GetInt(Marker(0)) == 0; }, 120);
    // Reported at once, so a kill soon after lands in the fresh store as often as in the next round.
    const char done = 1;
    if (write(report, &done, 1) != 1) _exit(3);
    h.StepSeconds(1.2);
  }
}

TEST(EraseKill, EveryKillLeavesTheOldProgressOrAFreshStore) {
  const test_support::TempFolder dir("quillory-erase-kill");
  std::mt19937 rng(20261224);
  int old = 0, fresh = 0;
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      auto store = qe::OpenSqliteStore(dir.path());
      store->SetInt("gdpr", 1);
      store->SetInt("started", 1);
      for (int i = 0; i < kMarkers; ++i) store->SetInt(Marker(i), 1);
      store->SetInt("coins", 777);
      store->Save();
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunGame(dir.path(), fds[1]);
    }
    close(fds[1]);
    char c = 0;
    // Every other round dies before the first erase is through, the rest among later rounds.
    if (round % 2 == 1) {
      ASSERT_EQ(read(fds[0], &c, 1), 1) << "the game never erased";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended by itself";

    auto store = qe::OpenSqliteStore(dir.path());
    int set = 0;
    for (int i = 0; i < kMarkers; ++i) set += store->GetInt(Marker(i)) == 1;
    const bool coins = store->GetInt("coins") == 777;
    if (set == kMarkers && coins) ++old;
    else if (set == 0 && !coins) {
      ++fresh;
      EXPECT_EQ(store->GetInt("started"), 1) << "a fresh store carries its first-start defaults";
    } else {
      ADD_FAILURE() << "a mix: " << set << " of " << kMarkers << " levels open, coins " << store->GetInt("coins");
    }
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(fresh, 0);
  RecordProperty("old", old);
  RecordProperty("fresh", fresh);
}

}  // namespace
