// The web facility and the remote configuration against a real HTTP server on loopback:
// answers, stalls, oversize bodies, bad statuses, redirects, refused addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/Web.h"
#include "engine/services/RemoteConfig.h"
#include "support/LoopbackHttpServer.h"

namespace {

using test_support::LoopbackHttpServer;
using Reply = LoopbackHttpServer::Reply;

// Sends real requests through an engine stepped by hand and checks what comes back for good, slow,
// oversize and refused answers. A test starts a server with the shared routes, a request is
// issued, and frames are stepped until its callback has fired, because answers are handed over
// while the engine steps. The limits are kept small, 0.3 s and 1024 bytes, so the slow and large
// routes run into them quickly. The configuration tests reuse the same pump and also count the log
// lines that the fixture collects. The address rules are checked separately, with neither engine
// nor server.
qe::WebSettings TestSettings() {
  qe::WebSettings s;
  s.timeoutSeconds = 0.3;
  s.maxBytes = 1024;
  s.allowLoopbackHttp = true;
  return s;
}

struct WebFixture : ::testing::Test {
  static qe::EngineOptions Options() {
    qe::EngineOptions o;
    o.deterministic = true;
    return o;
  }
  WebFixture() : engine(Options()) {
    qe::InstallWeb(engine, qe::MakeCurlWebBackend(), TestSettings());
    // The sink gets a view, so each line is copied into a string that outlives the call.
    qe::Log::SetSink([this](qe::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  // Runs before the members are destroyed, so nothing logged during the engine's shutdown can
  // reach the `lines` vector, which goes first.
  ~WebFixture() override { qe::Log::SetSink(nullptr); }

  // Steps frames (with a little real time each) until `done` or 3 s of real time.
  bool Pump(const std::function<bool()>& done) {
    // The deadline uses the steady clock because network delays pass in real time, whatever time
    // the engine's frames count.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
      // Steps before asking, so at least one frame runs even if `done` is already true.
      engine.Step(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  qe::WebResponse Fetch(const std::string& url) {
    bool got = false;
    qe::WebResponse out;
    qe::Web::Get(url, [&](const qe::WebResponse& r) {
      out = r;
      got = true;
    });
    // Checked before any frame is stepped: a callback fired from inside Get would fail here, even
    // for an address that is refused at once.
    EXPECT_FALSE(got) << "answered inside the call";
    EXPECT_TRUE(Pump([&] { return got; })) << url;
    return out;
  }

  qe::Engine engine;
  std::vector<std::string> lines;
};

// Answers by path alone. The /doc route sets just a body, so the 200 and the JSON content type its
// test reads come from Reply's defaults. The /big body is 9 + 4000 + 2 = 4011 bytes, well over the
// 1024 limit.
LoopbackHttpServer::Handler Routes() {
  return [](const std::string&, const std::string& path, const std::string&) {
    Reply r;
    // Both values differ from the configuration defaults (false and 0), so a test can tell whether
    // the document has been activated.
    if (path == "/doc") r.body = R"({"ads": true, "count": 3})";
    else if (path == "/garbage") r.body = "<html>not json";
    else if (path == "/array") r.body = "[1, 2]";
    else if (path == "/fail") r = {500, "text/plain", "oops", 0, ""};
    else if (path == "/slow") r = {200, "application/json", "{}", 1500, ""};
    else if (path == "/big") r.body = "{\"pad\": \"" + std::string(4000, 'x') + "\"}";
    else if (path == "/hop") r = {302, "text/plain", "", 0, "/doc"};
    else if (path == "/away") r = {302, "text/plain", "", 0, "http://localhost:1/doc"};
    else if (path == "/loop") r = {302, "text/plain", "", 0, "/loop"};
    else if (path == "/types") r.body = R"({"ads": "yes", "count": 2.5, "typeDelay": 7, "name": "fine"})";
    else r.status = 404;
    return r;
  };
}

TEST_F(WebFixture, AnswersComeInALaterFrameWithStatusTypeAndBytes) {
  LoopbackHttpServer server(Routes());
  const qe::WebResponse r = Fetch(server.Url("/doc"));
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "application/json");
  EXPECT_EQ(r.body, R"({"ads": true, "count": 3})");
  // A delivered answer no longer counts as in flight.
  EXPECT_EQ(qe::Web::InFlight(), 0);
}

TEST_F(WebFixture, FailuresAreReportedNotThrown) {
  LoopbackHttpServer server(Routes());
  // The expected status is that of the last reply received, even when the error lies elsewhere:
  // /big still reports 200, and a redirect that is not followed reports its own 302.
  struct Case {
    const char* path;
    qe::WebError error;
    int status;
  };
  const Case cases[] = {
      {"/fail", qe::WebError::Status, 500},
      {"/nothing", qe::WebError::Status, 404},
      {"/big", qe::WebError::TooLarge, 200},
      {"/away", qe::WebError::Redirect, 302},  // another host
      {"/loop", qe::WebError::Redirect, 302},  // too many hops
  };
  for (const Case& c : cases) {
    const qe::WebResponse r = Fetch(server.Url(c.path));
    EXPECT_EQ(r.error, c.error) << c.path << ": " << r.message;
    EXPECT_EQ(r.status, c.status) << c.path;
  }
  // A same-host hop is followed.
  const qe::WebResponse hop = Fetch(server.Url("/hop"));
  EXPECT_TRUE(hop.ok()) << hop.message;
  // The final address is the one after the hop, not the one asked for.
  EXPECT_EQ(hop.finalUrl, server.Url("/doc"));
}

// Steps the engine itself instead of using Fetch, because each frame has to be timed.
TEST_F(WebFixture, AStallEndsAtTheTimeLimitAndNeverHoldsAFrame) {
  LoopbackHttpServer server(Routes());
  bool got = false;
  qe::WebResponse out;
  const auto start = std::chrono::steady_clock::now();
  qe::Web::Get(server.Url("/slow"), [&](const qe::WebResponse& r) {
    out = r;
    got = true;
  });
  double longestFrame = 0;
  while (!got && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    const auto f0 = std::chrono::steady_clock::now();
    engine.Step(1);
    // Times the step alone; the sleep below is left out of the frame's length.
    longestFrame = std::max(longestFrame, std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(got);
  EXPECT_EQ(out.error, qe::WebError::Timeout) << out.message;
  // The limit is 0.3 s and the route is slower than this bound, so finishing below 1 s shows that
  // the request was cut off, not that the reply was awaited.
  EXPECT_LT(took, 1.0);
  // A step that blocked on the request would last about 0.3 s, six times this bound.
  EXPECT_LT(longestFrame, 0.05);
}

TEST(WebAddress, OnlyHttpsLeavesTheMachine) {
  qe::WebSettings loop;
  loop.allowLoopbackHttp = true;
  // Default settings, which must refuse plain http even to loopback.
  const qe::WebSettings strict;
  // Each address is tried under both settings. The host is compared as a whole:
  // 127.0.0.1.example.org begins like a loopback address but is refused by both.
  struct Case {
    const char* url;
    bool strictOk, loopOk;
  };
  const Case cases[] = {
      {"https://example.org/a.json", true, true},
      {"HTTPS://Example.org:8443/a", true, true},
      {"http://example.org/a.json", false, false},
      {"http://127.0.0.1:8080/x", false, true},
      {"http://localhost/x", false, true},
      {"http://[::1]:99/x", false, true},
      {"http://127.0.0.1.example.org/x", false, false},
      {"ftp://example.org/a", false, false},
      {"file:///etc/passwd", false, false},
      {"https://user:pw@example.org/", false, false},
      {"https://exa mple.org/", false, false},
      {"example.org/a", false, false},
      {"https://:443/", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qe::CheckWebAddress(c.url, strict, nullptr), c.strictOk) << c.url;
    EXPECT_EQ(qe::CheckWebAddress(c.url, loop, nullptr), c.loopOk) << c.url;
  }
  std::string why;
  EXPECT_FALSE(qe::CheckWebRedirect("https://a.org/x", "http://a.org/y", loop, &why));
  EXPECT_FALSE(qe::CheckWebRedirect("https://a.org/x", "https://b.org/y", loop, &why));
  // Reads the reason left by the call just above, so no other check may come between them.
  EXPECT_NE(why.find("another host"), std::string::npos);
  EXPECT_TRUE(qe::CheckWebRedirect("https://a.org/x", "https://a.org/y", loop, &why));
  EXPECT_FALSE(qe::CheckWebRedirect("https://a.org/x", "javascript:alert(1)", loop, &why));
}

TEST_F(WebFixture, RefusedAddressesAreAnsweredWithoutSending) {
  const qe::WebResponse r = Fetch("http://example.org/doc");
  EXPECT_EQ(r.error, qe::WebError::Refused);
  // Zero means that no reply was received.
  EXPECT_EQ(r.status, 0);
}

// ---- Remote configuration over the facility

struct RemoteFixture : WebFixture {
  // Makes no claim about when the callback comes: one fired inside the call also passes, since
  // Pump tests the flag after its first frame.
  qe::RemoteConfig::FetchOutcome FetchFrom(qe::RemoteConfig& rc) {
    bool got = false;
    qe::RemoteConfig::FetchOutcome out{};
    rc.Fetch(0, [&](qe::RemoteConfig::FetchOutcome o) {
      out = o;
      got = true;
    });
    EXPECT_TRUE(Pump([&] { return got; }));
    return out;
  }
  void Defaults(qe::RemoteConfig& rc) {
    // The explicit types fix which kind each default is stored as, matching the getter that later
    // reads it.
    rc.SetDefaults({{"ads", false}, {"count", int64_t(0)}, {"typeDelay", std::string("delay")}});
  }
};

TEST_F(RemoteFixture, AGoodDocumentIsActivatedAndRead) {
  LoopbackHttpServer server(Routes());
  qe::RemoteConfig rc(server.Url("/doc"), 0);
  Defaults(rc);
  EXPECT_EQ(rc.GetBool("ads"), false);
  EXPECT_EQ(FetchFrom(rc), qe::RemoteConfig::FetchOutcome::Completed);
  EXPECT_EQ(rc.info().lastStatus, qe::RemoteConfig::LastFetchStatus::Success);
  EXPECT_EQ(rc.GetBool("ads"), false);  // fetched, not yet active
  rc.Activate(nullptr);
  EXPECT_EQ(rc.GetBool("ads"), true);
  EXPECT_EQ(rc.GetLong("count"), 3);
  EXPECT_EQ(rc.GetString("typeDelay"), "delay");  // the default where the document is silent
  // A successful fetch and activation logs nothing.
  EXPECT_TRUE(lines.empty());
}

TEST_F(RemoteFixture, BadDocumentsKeepTheValuesWithOneLine) {
  LoopbackHttpServer server(Routes());
  for (const char* path : {"/garbage", "/array", "/fail", "/slow", "/big", "/away"}) {
    // Cleared for each path, and a new configuration is built below, so neither log lines nor
    // fetch state carry over.
    lines.clear();
    qe::RemoteConfig rc(server.Url(path), 0);
    Defaults(rc);
    EXPECT_EQ(FetchFrom(rc), qe::RemoteConfig::FetchOutcome::Faulted) << path;
    EXPECT_EQ(rc.info().lastStatus, qe::RemoteConfig::LastFetchStatus::Failure) << path;
    EXPECT_EQ(rc.info().reason, qe::RemoteConfig::FailureReason::Error) << path;
    // Activating after a failed fetch must change nothing; the defaults are still read below.
    rc.Activate(nullptr);
    EXPECT_EQ(rc.GetBool("ads"), false) << path;
    EXPECT_EQ(rc.GetLong("count"), 0) << path;
    // An assertion that stops the test, because the first line is indexed next.
    ASSERT_EQ(lines.size(), 1u) << path;
    EXPECT_NE(lines[0].find(server.Url(path)), std::string::npos) << lines[0];
  }
}

TEST_F(RemoteFixture, ValuesOfTheWrongKindAreNotGivenOut) {
  LoopbackHttpServer server(Routes());
  qe::RemoteConfig rc(server.Url("/types"), 0);
  Defaults(rc);
  // The document itself is valid JSON, so the faults show up later, when single values are read.
  FetchFrom(rc);
  rc.Activate(nullptr);
  // A mismatch gives no value at all: neither a conversion of "yes" nor the default false.
  EXPECT_EQ(rc.GetBool("ads"), std::nullopt);
  EXPECT_EQ(rc.GetLong("count"), std::nullopt);
  EXPECT_EQ(rc.GetString("typeDelay"), std::nullopt);
  EXPECT_EQ(rc.GetString("name"), "fine");
  EXPECT_EQ(rc.GetBool("ads"), std::nullopt);  // asked again: no second line
  // One line each for ads, count and typeDelay; the repeated read of ads adds none.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(RemoteFixture, ASecondFetchWithinTheIntervalIsThrottled) {
  LoopbackHttpServer server(Routes());
  // The interval given here is what throttles; the other tests pass 0 and so can fetch freely.
  qe::RemoteConfig rc(server.Url("/doc"), 3600);
  Defaults(rc);
  EXPECT_EQ(FetchFrom(rc), qe::RemoteConfig::FetchOutcome::Completed);
  // Throttling shares the Faulted outcome with real failures, so the reason has to be read to tell
  // them apart.
  EXPECT_EQ(FetchFrom(rc), qe::RemoteConfig::FetchOutcome::Faulted);
  EXPECT_EQ(rc.info().reason, qe::RemoteConfig::FailureReason::Throttled);
  EXPECT_GT(rc.info().throttledEndTimeMicros, rc.info().fetchTimeMicros);
  // The second fetch was turned down locally and never reached the server.
  EXPECT_EQ(server.requests(), 1);
}

}  // namespace
