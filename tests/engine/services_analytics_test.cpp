// Analytics logs on disk: lines written with the frame's commit, the size cap dropping the
// oldest lines, a torn last line dropped at the next start, and a kill mid-write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Web.h"
#include "engine/json/Json.h"
#include "engine/platform/Platform.h"
#include "engine/services/Services.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

namespace {

// Analytics records are followed from the call that logs them to the bytes on disk or in a
// request. Some tests use AnalyticsLog directly, where Append takes a record and Flush writes to a
// folder; others install the services in an engine, where stepping a frame does the writing or
// posting. The small readers here load the result back, and the sequence number in each line shows
// whether any record was lost or reordered. The collector test runs against a local HTTP server
// and therefore needs real time to pass between steps.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Binary mode keeps the byte count exact for the size cap. The whole text also shows whether the
// file ends in a newline, which Lines cannot tell.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives -1 for a line that does not parse or has no numeric seq; real numbers start at 1, so the
// two cannot be confused.
int64_t Seq(const std::string& line) {
  auto v = qe::JsonValue::Parse(line);
  return v ? int64_t((*v)["seq"].AsNumber(-1)) : -1;
}

TEST(AnalyticsLog, LinesReachTheFileWithTheFramesCommit) {
  test_support::TempFolder dir("analytics");
  qe::Platform::SetDataFolderOverride(dir.path());
  {
    qe::EngineOptions o;
    o.deterministic = true;
    qe::Engine engine(o);
    qe::ServicesOptions so;
    so.settings = qe::ServiceSettings{};
    so.adNetwork = std::make_unique<qe::ScriptedAdNetwork>();
    qe::InstallServices(engine, std::move(so));
    engine.Step(1);
    qe::Services::Analytics().SetCollectionEnabled(true);
    qe::Services::Analytics().LogEvent("Level_1_1_Start");
    qe::Services::EngineEvents().LevelStart("1_1");
    // The quotes and the newline test the escaping: written raw, the newline would split this
    // record in two and the count of engine lines below would be wrong.
    qe::Services::EngineEvents().ItemAcquired(qe::EngineAnalytics::Currency::Soft, "Wheel", 50, "coins \"gold\"\n");
    EXPECT_TRUE(Lines(dir.File(qe::Services::kAnalyticsFile)).empty());  // not before the commit
    engine.Step(1);
    const auto a = Lines(dir.File(qe::Services::kAnalyticsFile));
    const auto e = Lines(dir.File(qe::Services::kEngineAnalyticsFile));
    // The two logs are separate files: LogEvent went to the first, LevelStart and ItemAcquired to
    // the second.
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(e.size(), 2u);
    auto first = qe::JsonValue::Parse(a[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["event"].AsString(), "Level_1_1_Start");
    auto item = qe::JsonValue::Parse(e[1]);
    ASSERT_TRUE(item) << e[1];
    EXPECT_EQ((*item)["params"]["item_id"].AsString(), "coins \"gold\"\n");
    EXPECT_EQ((*item)["params"]["amount"].AsNumber(), 50);
    // Nothing that names the player or the device.
    for (const auto& l : a) EXPECT_EQ(l.find("device"), std::string::npos);
  }
  // Lifted only after the inner scope has destroyed the engine, so nothing it does while closing
  // can land outside the temporary folder.
  qe::Platform::SetDataFolderOverride("");
}

TEST(AnalyticsLog, TheCapDropsTheOldestLines) {
  test_support::TempFolder dir("analytics");
  qe::AnalyticsLog log("a.jsonl", 4096);
  for (int i = 0; i < 400; ++i) {
    log.Append("event", {{"i", i}});
    // Flushes at i = 9, 19 and so on up to 399, so the last record is on disk too and the cap is
    // applied many times over a growing file.
    if (i % 10 == 9) {
      ASSERT_TRUE(log.Flush(dir.path()));
    }
  }
  const std::string text = Slurp(dir.File("a.jsonl"));
  EXPECT_LE(text.size(), 4096u);
  const auto lines = Lines(dir.File("a.jsonl"));
  // Staying under the cap by emptying the file would also pass the size check; this demands that a
  // good number of lines survive.
  ASSERT_GT(lines.size(), 20u);
  // Numbers start at 1, so the record with i = 399 carries 400. The loop then checks steps of
  // exactly one: lines may go from the front but not from the middle.
  EXPECT_EQ(Seq(lines.back()), 400);  // the newest kept, in order
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(Seq(lines[i]), Seq(lines[i - 1]) + 1);
}

TEST(AnalyticsLog, ATornLastLineIsDroppedAtTheNextStart) {
  test_support::TempFolder dir("analytics");
  const std::string path = dir.File("a.jsonl");
  // Two whole lines and a third cut off inside a key, with no newline, as a crash would leave it.
  std::ofstream(path) << "{\"seq\":1,\"event\":\"a\"}\n{\"seq\":2,\"event\":\"b\"}\n{\"seq\":3,\"ev";
  qe::AnalyticsLog log("a.jsonl", 4096);
  log.Append("c", {});
  ASSERT_TRUE(log.Flush(dir.path()));
  const auto lines = Lines(path);
  // Two old lines plus the new one. Had the torn piece stayed, the new record would have been
  // glued to it and neither could be parsed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Seq(lines[0]), 1);
  EXPECT_EQ(Seq(lines[1]), 2);
  EXPECT_NE(lines[2].find("\"event\":\"c\""), std::string::npos);
}

// A child appends and flushes as fast as it can and is killed at a random moment; the file it
// leaves always reads as whole lines after the repair, none lost but possibly the last.
TEST(AnalyticsLog, SurvivesAKillMidWrite) {
  test_support::TempFolder dir("analytics");
  const std::string path = dir.File("a.jsonl");
  int64_t lastSeen = 0;
  // The kill comes 2000 + (round * 1777) % 9000 microseconds after the fork: 2000 in round 0, 3777
  // in round 1, 3662 in round 6. The moments spread over about 2 to 11 milliseconds. The file is
  // kept between rounds, so each child continues the previous one's.
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this loop, so it cannot fall through into the rest of the test; only
    // the signal ends it.
    if (child == 0) {
      qe::AnalyticsLog log("a.jsonl", size_t(1) << 28);  // no cap in play here
      // The padding makes a flush of 20 records more than 4000 bytes, which gives the kill a
      // better chance of landing inside a write.
      const std::string pad(200, 'p');
      for (;;) {
        for (int i = 0; i < 20; ++i) log.Append("tick", {{"pad", pad}});
        log.Flush(dir.path());
      }
    }
    ::usleep(useconds_t(2000 + (round * 1777) % 9000));
    ::kill(child, SIGKILL);
    // The child must be reaped before the repair: until it has really ended it could still be
    // writing to the file.
    int status = 0;
    ::waitpid(child, &status, 0);
    qe::AnalyticsLog::Repair(path, size_t(1) << 28);
    const std::string text = Slurp(path);
    // Empty is allowed, since an early kill can come before the first flush.
    ASSERT_TRUE(text.empty() || text.back() == '\n') << "round " << round;
    const auto lines = Lines(path);
    for (const auto& l : lines) ASSERT_TRUE(qe::JsonValue::Parse(l)) << "round " << round << ": " << l.substr(0, 60);
    // Repair may cut only the torn end, so the count cannot fall below what the previous round
    // left in whole lines.
    EXPECT_GE(int64_t(lines.size()), lastSeen) << "whole lines were lost";
    lastSeen = int64_t(lines.size());
  }
  // Guards against a hollow pass in which every child died before writing anything.
  EXPECT_GT(lastSeen, 0);
}

}  // namespace

namespace {

// With a collector in the settings, lines are posted in batches; while it fails they wait.
TEST(AnalyticsCollector, BatchesArePostedAndWaitWhileTheCollectorFails) {
  std::atomic<int> failFirst{1};
  test_support::LoopbackHttpServer server([&](const std::string&, const std::string&, const std::string&) {
    test_support::LoopbackHttpServer::Reply r;
    // The first request sees 1 and gets status 500; the second sees 0 and gets the default reply.
    // The counter is atomic because the server may answer on another thread.
    if (failFirst-- > 0) r.status = 500;
    return r;
  });
  qe::EngineOptions o;
  o.deterministic = true;
  qe::Engine engine(o);
  qe::ServiceSettings s;
  s.web.allowLoopbackHttp = true;
  s.web.timeoutSeconds = 1;
  s.collectorEnabled = true;
  s.collectorUrl = server.Url("/collect");
  // Exactly the three events logged below, so they fill one batch.
  s.collectorBatchSize = 3;
  s.collectorIntervalSeconds = 0.05;
  qe::InstallWeb(engine, qe::MakeCurlWebBackend(), s.web);
  qe::ServicesOptions so;
  so.settings = s;
  so.adNetwork = std::make_unique<qe::ScriptedAdNetwork>();
  qe::InstallServices(engine, std::move(so));
  std::vector<std::string> logged;
  qe::Log::SetSink([&](qe::LogLevel, std::string_view l) { logged.emplace_back(l); });
  qe::Services::Analytics().SetCollectionEnabled(true);
  qe::Services::Analytics().LogEvent("Level_1_1_Start");
  qe::Services::EngineEvents().LevelStart("1_1");
  qe::Services::Analytics().LogEvent("Level_1_1_Finish");
  // Engine steps take almost no real time but the HTTP exchange does, hence the sleeps. The first
  // loop gives up after 1500 steps, at least 3 seconds; the second runs 30 more so the engine can
  // take in the last reply and any surplus request would show.
  auto pump = [&](int requests) {
    for (int i = 0; i < 1500 && server.requests() < requests; ++i) {
      engine.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 30; ++i) {
      engine.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  pump(2);  // the first post fails, the same lines go again
  qe::Log::SetSink(nullptr);
  ASSERT_GE(server.requests(), 2);
  const std::vector<std::string> bodies = server.bodies();
  // The retry is the same batch byte for byte: nothing was dropped, added or renumbered after the
  // failure.
  EXPECT_EQ(bodies[0], bodies[1]);
  EXPECT_NE(bodies[1].find(R"({"log":"analytics","line":{"seq":1)"), std::string::npos) << bodies[1];
  EXPECT_NE(bodies[1].find("Level_1_1_Finish"), std::string::npos);
  EXPECT_NE(bodies[1].find(R"("log":"engine")"), std::string::npos);
  int warnings = 0;
  // Each comparison adds 0 or 1, counting the log lines that name the collector. One failed post
  // must give one warning, and the later success none.
  for (const auto& l : logged) warnings += l.find(server.Url("/collect")) != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

}  // namespace
