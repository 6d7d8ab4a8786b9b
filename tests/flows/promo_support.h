#pragma once
// The whole game headless against a real HTTP server on loopback: the promotion document and
// its pictures are served by the test, fetched over libcurl and decoded on its workers.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/net/Web.h"
#include "engine/platform/Platform.h"
#include "engine/services/Services.h"
#include "engine/store/PlayerPrefs.h"
#include "game/core/GameManager.h"
#include "game/screens/MenuManager.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

namespace promo_test {

using Reply = test_support::LoopbackHttpServer::Reply;

// Answers by path, set by the test; anything else is a 404. Remembers every path asked for.
class Server {
 public:
  Server()
      : http_([this](const std::string&, const std::string& path, const std::string&) {
          std::lock_guard<std::mutex> l(m_);
          asked_.push_back(path);
          if (auto it = replies_.find(path); it != replies_.end()) return it->second;
          Reply r;
          r.status = 404;
          r.body = "no";
          return r;
        }) {}
  void Set(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> l(m_);
    replies_[path] = std::move(r);
  }
  void SetJson(const std::string& path, const std::string& body) {
    Reply r;
    r.body = body;
    Set(path, r);
  }
  void SetPicture(const std::string& path, const std::string& bytes, const char* type = "image/png") {
    Reply r;
    r.contentType = type;
    r.body = bytes;
    Set(path, r);
  }
  int Asked(const std::string& path) {
    std::lock_guard<std::mutex> l(m_);
    int n = 0;
    for (const auto& a : asked_) n += a == path;
    return n;
  }
  std::string Url(const std::string& path) const { return http_.Url(path); }

 private:
  std::mutex m_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> asked_;
  test_support::LoopbackHttpServer http_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A PNG (or JPEG) of one colour, as the bytes a server sends.
inline std::string PictureBytes(int w, int h, uint32_t argb, bool jpeg = false) {
  test_support::TempFolder dir("promo-pic");
  const std::string file = dir.File(jpeg ? "p.jpg" : "p.png");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return {};
  SDL_FillRect(s, nullptr, argb);
  if (jpeg)
    IMG_SaveJPG(s, file.c_str(), 90);
  else
    IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  return ReadAll(file);
}

// The document: each game key with its store id, pictures and colour on this server.
struct Doc {
  std::string iconEnable = "\"1\"";
  std::string iconGames = R"(["x", "a", "quillory", "c"])";
  std::string bootEnable = "\"1\"";
  std::string bootGames = R"(["x", "a", "c"])";
  std::string studioGames = R"(["x", "c", "a"])";
  std::string colourA = "ff8800";

  std::string Game(const Server& s, const std::string& key, const std::string& colour) const {
    return "\"" + key + "\": {\"android\": {\"id\": \"com.studio." + key + "\", \"image_icon\": \"" + s.Url("/" + key + "_icon.png") +
           "\", \"image_portrait\": \"" + s.Url("/" + key + "_portrait.png") + "\", \"image_landscape\": \"" +
           s.Url("/" + key + "_landscape.png") + "\", \"frame_color\": \"" + colour + "\"}}";
  }
  std::string Text(const Server& s) const {
    return "{\"quillory\": {\"android\": {\"cross_promo\": {\"enable\": " + iconEnable + ", \"games\": " + iconGames +
           "}, \"bootup_promo\": {\"enable\": " + bootEnable + ", \"games\": " + bootGames + "}, \"id\": \"com.quillory.game\"}}, " +
           "\"_veskgames\": {\"android\": {\"games\": " + studioGames + "}}, " + Game(s, "a", colourA) + ", " +
           Game(s, "c", "3366cc") + "}";
  }
};

// Lines the game logs while a test runs.
class LogLines {
 public:
  LogLines() {
    qe::Log::SetSink([this](qe::LogLevel level, std::string_view line) {
      std::lock_guard<std::mutex> l(m_);
      lines_.push_back({level, std::string(line)});
    });
  }
  ~LogLines() { qe::Log::SetSink({}); }
  // Error lines that contain `part`.
  int Errors(const std::string& part) {
    std::lock_guard<std::mutex> l(m_);
    int n = 0;
    for (const auto& [lv, s] : lines_) n += lv == qe::LogLevel::Error && s.find(part) != std::string::npos;
    return n;
  }
  bool Any(const std::string& part) {
    std::lock_guard<std::mutex> l(m_);
    for (const auto& [lv, s] : lines_)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex m_;
  std::vector<std::pair<qe::LogLevel, std::string>> lines_;
};

// The game booted to its main menu with the real web facility (libcurl, loopback allowed) and
// the promotion document at `docPath` of the server.
class Game {
 public:
  struct Options {
    std::string saveDir;  // "" : memory store
    double webTimeout = 5;
    bool consented = true;  // the consent dialog was answered in an earlier run
    // Store values set before the menu scene wakes (the counters of earlier runs).
    std::vector<std::pair<std::string, int>> ints;
  };

  Game(Server& server, Options options) {
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = QUILLORY_ASSETS;
    o.saveDir = options.saveDir;
    const std::string docUrl = server.Url("/doc.json");
    o.installers.push_back([docUrl, options](qe::Engine& e) {
      qe::ServiceSettings s = qe::ServiceSettings::Load(e.options().assetsDir + "/config/services.json");
      s.web.allowLoopbackHttp = true;
      s.web.timeoutSeconds = options.webTimeout;
      s.crossPromoUrl = docUrl;
      qe::InstallWeb(e, qe::MakeCurlWebBackend(), s.web);
      qe::InstallServices(e, {.settings = s, .adNetwork = std::make_unique<qe::ScriptedAdNetwork>()});
    });
    for (auto& i : HeadlessInstallers()) o.installers.push_back(i);
    h = std::make_unique<qe::Harness>(o);
    qe::Platform::Bind(&platform);
    // The player accepted the consent dialog in an earlier run: it neither shows nor resets the
    // banner's start count.
    if (options.consented) h->store().SetInt("gdpr", 1);
    for (const auto& [k, v] : options.ints) h->store().SetInt(k, v);
    EXPECT_TRUE(h->Load("Preloader"));
    EXPECT_TRUE(h->StepUntil(
        [&] {
          MenuManager* m = MenuManager::instance.get();
          return m && m->mainMenu && m->mainMenu->onScene && !qe::SceneManager::GetSceneByName("Preloader").isLoaded();
        },
        600));
    gm = GameManager::instance.get();
    mm = MenuManager::instance.get();
  }
  ~Game() {
    h.reset();
    qe::Platform::Bind(nullptr);
  }

  // Steps frames (about 1 ms of real time each) until `done` or `seconds` of real time.
  bool Wait(const std::function<bool()>& done, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
      h->Step(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Frames for `seconds` of real time (answers that should not come).
  void Idle(double seconds) {
    Wait([] { return false; }, seconds);
  }
  int Int(const char* key) { return h->store().GetInt(key); }

  qe::ScriptedPlatform platform;
  std::unique_ptr<qe::Harness> h;
  GameManager* gm = nullptr;
  MenuManager* mm = nullptr;
};

}  // namespace promo_test
