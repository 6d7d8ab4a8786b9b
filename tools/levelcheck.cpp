// levelcheck: plays every level and daily puzzle headless through the real level controller and
// proves it fair: its solution wins, the three-star solution takes the item and wins in time,
// doing nothing neither wins nor loses at once, the solution survives sloppy timing, and every
// object is on screen on phones and tablets.
//
//   levelcheck [--assets DIR] [--quick] [--jobs N] [LEVEL...]   check (all levels by default)
//   levelcheck --report [LEVEL...]                              one line of figures per level
//   levelcheck --search LEVEL [--taps N] [--grid S] [--until S] [--budget N]
//   levelcheck --trace LEVEL | --trace3 LEVEL       where the animals go under its solution
//
// --quick plays each solution once and skips the timing sweep (the sanitizer pass).
// Exit 0 when every level passes, 1 otherwise; faults are "file: where: what is wrong" lines.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneTemplate.h"
#include "game/level/Cow.h"
#include "game/level/DeadLine.h"
#include "game/level/LevelTimer.h"
#include "game/level/MoveObjectByPoints.h"
#include "game/level/Owl.h"
#include "game/level/Universe.h"
#include "game/level/Zebra.h"
#include "tools/levelcheck/Solution.h"

namespace fs = std::filesystem;
using levelcheck::Plan;
using levelcheck::Solution;
using levelcheck::Tap;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kIdleSeconds = 30;
constexpr double kIdleGrace = 2;     // no loss this soon unless the level means it
constexpr double kAfterLastTap = 8;  // a plan has this long after its last tap to win
constexpr double kJitter = 0.15;
constexpr int kJitterTries = 20;
constexpr int kJitterNeeded = 16;
constexpr int kRandomPlans = 200;

// Reproducible on every machine: splitmix64.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t Next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double Uniform(double a, double b) { return a + (b - a) * double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  int Below(int n) { return int(Next() % uint64_t(n)); }
};

uint64_t HashName(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Run {
  bool loaded = false;
  bool won = false, lost = false;
  double wonAt = 0, lostAt = 0;
  bool item = false;     // taken by the time of the win
  int timerLeft = 0;     // currTimer at the win
  std::string missed;    // the first tap that found nothing to tap
  bool liveAtEnd = false;  // a level controller that takes taps
  // Doing nothing, in the first second: what settled or was taken on its own.
  std::vector<std::string> unsettled;
};

std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

std::string PlanText(const Plan& p) {
  std::string s;
  for (const Tap& t : p) s += (s.empty() ? "" : ", ") + Fmt("%s@%.2f", t.object.c_str(), t.at);
  return s.empty() ? "(nothing)" : s;
}

class Sim {
 public:
  Sim(const std::string& assets, std::string level) : level_(std::move(level)) {
    RegisterGameTypes();
    qe::HarnessOptions o;
    o.assetsDir = assets;
    o.installers = HeadlessInstallers();
    o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
    h_ = std::make_unique<qe::Harness>(o);
  }

  qe::Harness& harness() { return *h_; }

  // Loads the level as the only scene and runs up to its first frame (a reload of the same
  // scene waits a frame for the old one to go).
  bool Start() {
    if (!qe::SceneManager::LoadScene(level_, qe::LoadSceneMode::Single)) return false;
    for (int i = 0; i < 10; ++i) {
      h_->Step(1);
      const qe::Scene s = qe::SceneManager::GetSceneByName(level_);
      Universe* u = Universe::instance.get();
      if (s.isLoaded() && u && u->gameObject()->sceneId() == s.id) return true;
    }
    return false;
  }

  // Plays `plan` from the level's first frame for at most `seconds`; stops at the outcome
  // unless `throughOutcome` (then a loss restarts the level and the run goes on).
  Run Play(const Plan& plan, double seconds, bool throughOutcome = false) {
    Run r;
    if (!Start()) return r;
    r.loaded = true;
    const int frames = int(std::ceil(seconds / kFrame));
    size_t next = 0;
    // Where the animals are at the start, and which coins there are: a player taps what they see.
    std::vector<std::pair<qe::ObjRef, qe::Vec2>> animals;
    std::vector<qe::ObjRef> coins;
    for (qe::GameObject* root : qe::SceneManager::GetSceneByName(level_).GetRootGameObjects()) {
      if (root->CompareTag("Coins")) coins.push_back(qe::ObjRef(root));  // one taken at once is off already
      if (root->activeInHierarchy() && root->CompareTag("Animals"))
        animals.push_back({qe::ObjRef(root), root->transform.position()});
    }
    for (int f = 0; f < frames; ++f) {
      if (plan.empty() && f == 60) {
        for (auto& [a, at] : animals)
          if (a && std::abs(a->transform.position().y - at.y) > 0.15f)
            r.unsettled.push_back(Fmt("%s falls from (%.2f, %.2f) to (%.2f, %.2f) in the first second: place it at rest",
                                      a->name.c_str(), at.x, at.y, a->transform.position().x, a->transform.position().y));
        for (const qe::ObjRef& c : coins)
          if (c && !c->activeSelf()) r.unsettled.push_back(c->name + " is taken in the first second without a tap");
        if (Universe* u = Universe::instance.get(); u && u->itemCollected)
          r.unsettled.push_back("the item is taken in the first second without a tap");
      }
      const double t = f * kFrame;
      while (next < plan.size() && plan[next].at <= t + 1e-9) {
        qe::GameObject* go = h_->Find(plan[next].object);
        if (!qe::TapThroughInput(go) && r.missed.empty())
          r.missed = Fmt("%s@%.2f", plan[next].object.c_str(), plan[next].at);
        ++next;
      }
      h_->Step(1);
      Universe* u = Universe::instance.get();
      if (trace_ && f % 15 == 14) Trace((f + 1) * kFrame);
      if (!u) continue;
      if (!r.won && !r.lost && u->isWin) {
        r.won = true;
        r.wonAt = (f + 1) * kFrame;
        r.item = u->itemCollected;
        r.timerLeft = u->currTimer;
      }
      if (!r.won && !r.lost && u->isLose) {
        r.lost = true;
        r.lostAt = (f + 1) * kFrame;
      }
      if ((r.won || r.lost) && !throughOutcome) break;
    }
    Universe* u = Universe::instance.get();
    r.liveAtEnd = u && u->canTap && !u->stateDone;
    return r;
  }

  // Prints where the animals are (an authoring aid).
  bool trace_ = false;
  void Trace(double t) {
    Universe* u = Universe::instance.get();
    std::printf("%5.2f s%s%s%s", t, u && u->isWin ? " WIN" : "", u && u->isLose ? " LOSE" : "",
                u && u->itemCollected ? " item" : "");
    for (qe::GameObject* root : qe::SceneManager::GetSceneByName(level_).GetRootGameObjects())
      if (root->activeInHierarchy() && (root->CompareTag("Animals") || root->GetComponent<MoveObjectByPoints>())) {
        const qe::Vec2 p = root->transform.position();
        std::printf("  %s (%.2f, %.2f) %.0f°", root->name.c_str(), p.x, p.y, root->transform.rotation());
      }
    std::printf("\n");
  }

  // Objects a player can tap to some effect.
  std::vector<std::string> Tappables() {
    std::vector<std::string> out;
    if (!Start()) return out;
    for (qe::GameObject* root : qe::SceneManager::GetSceneByName(level_).GetRootGameObjects()) {
      if (!root->activeInHierarchy()) continue;
      if (root->GetComponent<Owl>() || root->GetComponent<Zebra>() || root->GetComponent<Cow>())
        out.push_back(root->name);
    }
    return out;
  }

 private:
  std::unique_ptr<qe::Harness> h_;
  std::string level_;
};

// ---- One level's check ------------------------------------------------------------------------

struct Figures {
  bool ok = true;
  std::vector<std::string> faults;  // "where: what"
  bool won = false;
  double winAt = 0;
  int taps = 0;
  int jitterWins = -1;  // -1: not run
  bool threeStars = false;
  bool hasItem = false, hasTimer = false;
  double randomShare = -1;
};

void Fault(Figures& f, std::string s) {
  f.ok = false;
  f.faults.push_back(std::move(s));
}

// On a phone the controller takes 2 from the authored size (16:9); a tablet keeps it (4:3).
struct View {
  const char* name;
  double aspect, sizeDelta;
};
// The in-level bar's buttons, star slots and countdown cover this share of the view's height at its
// top (140 of 720 pixels).
constexpr double kHudBand = 0.2;
constexpr View kViews[] = {{"phone", 16.0 / 9.0, -2}, {"tablet", 4.0 / 3.0, 0}};

void CheckViews(const std::string& level, Figures& fig) {
  Universe* u = Universe::instance.get();
  qe::Camera* cam = u ? u->mainCamera.get() : nullptr;
  if (!cam) {
    Fault(fig, "Universe: mainCamera: no camera");
    return;
  }
  const qe::Vec2 c = cam->gameObject()->transform.position();
  // The level's own objects, each with its children's colliders.
  const std::vector<qe::GameObject*> roots = qe::SceneManager::GetSceneByName(level).GetRootGameObjects();
  // Way-points are hidden in play but the mover goes there.
  std::vector<qe::GameObject*> points;
  for (qe::GameObject* g : roots)
    if (auto* m = g->GetComponent<MoveObjectByPoints>())
      for (const qe::ObjRef& p : m->points)
        if (p) points.push_back(p.get());
  for (const View& v : kViews) {
    const double hh = cam->orthographicSize + v.sizeDelta, hw = hh * v.aspect;
    auto inside = [&](double x0, double y0, double x1, double y1) {
      return x0 >= c.x - hw && x1 <= c.x + hw && y0 >= c.y - hh && y1 <= c.y + hh;
    };
    for (qe::GameObject* g : roots) {
      // Dead lines lie below the scene on purpose; the level timer is the HUD's in the game.
      if (g->GetComponent<DeadLine>() || g->GetComponent<LevelTimer>() || g->GetComponent<Universe>() ||
          g->GetComponent<qe::Camera>())
        continue;
      const bool seen = std::find(points.begin(), points.end(), g) != points.end();
      if (!g->activeInHierarchy() && !seen) continue;
      const bool whole = seen || g->CompareTag("Animals") || g->CompareTag("Items") || g->CompareTag("Coins");
      const qe::Vec2 p = g->transform.position();
      if (whole) {
        double x0 = p.x, y0 = p.y, x1 = p.x, y1 = p.y;
        for (qe::Collider2D* col : g->GetComponentsInChildren<qe::Collider2D>()) {
          if (!col->isSimulated()) continue;
          const qe::Rect b = col->bounds();
          x0 = std::min(x0, double(b.x));
          y0 = std::min(y0, double(b.y));
          x1 = std::max(x1, double(b.x + b.w));
          y1 = std::max(y1, double(b.y + b.h));
        }
        if (!inside(x0, y0, x1, y1))
          Fault(fig, Fmt("%s: not wholly in the %s view (%.2f..%.2f x %.2f..%.2f; the view is %.2f..%.2f x %.2f..%.2f)",
                         g->name.c_str(), v.name, x0, x1, y0, y1, c.x - hw, c.x + hw, c.y - hh, c.y + hh));
        else if (y1 > c.y + hh * (1 - 2 * kHudBand))
          Fault(fig, Fmt("%s: under the in-level bar on the %s (its top at %.2f; keep below %.2f)", g->name.c_str(), v.name,
                         y1, c.y + hh * (1 - 2 * kHudBand)));
      } else if (!inside(p.x, p.y, p.x, p.y)) {
        Fault(fig, Fmt("%s: outside the %s view at (%.2f, %.2f)", g->name.c_str(), v.name, p.x, p.y));
      }
    }
  }
}

bool ReadSolution(const fs::path& file, Solution& s, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = "no solution file";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return levelcheck::ParseSolution(ss.str(), s, error);
}

struct Options {
  std::string assets = DefaultAssetsDir();
  bool quick = false;
  bool report = false;
  int jobs = 0;
};

Plan Jittered(const Plan& p, Rng& rng) {
  Plan out = p;
  for (Tap& t : out) t.at = std::max(0.0, t.at + rng.Uniform(-kJitter, kJitter));
  std::stable_sort(out.begin(), out.end(), [](const Tap& a, const Tap& b) { return a.at < b.at; });
  return out;
}

double PlanLength(const Plan& p) { return (p.empty() ? 0 : p.back().at) + kAfterLastTap; }

Figures CheckLevel(const Options& o, const std::string& level) {
  Figures fig;
  const fs::path scenes = fs::path(o.assets) / "scenes";
  const std::string sceneFile = "scenes/" + level + ".json";
  const std::string solFile = "scenes/" + level + ".solution";
  {
    qe::TemplateCache cache(o.assets);
    std::string error;
    if (!cache.Scene(level, &error)) {
      Fault(fig, "!" + (error.rfind("scenes/", 0) == 0 ? error : "scenes/" + error));
      return fig;
    }
  }
  Solution sol;
  {
    std::string error;
    if (!ReadSolution(scenes / (level + ".solution"), sol, &error)) {
      Fault(fig, "!" + solFile + ": " + error);
      return fig;
    }
  }
  Sim sim(o.assets, level);
  qe::Harness& h = sim.harness();
  if (!sim.Start()) {
    Fault(fig, "!" + sceneFile + ": does not load: " + qe::SceneManager::LastError());
    return fig;
  }
  if (!Universe::instance) {
    Fault(fig, "!" + sceneFile + ": no level controller (Universe)");
    return fig;
  }
  // Every tap of the solutions names an object of the level, and only one.
  for (const Plan* p : {&sol.solution, &sol.threeStars})
    for (size_t i = 0; i < p->size(); ++i) {
      const std::string& name = (*p)[i].object;
      if (!h.FindAny(name) && !h.Find(name))
        Fault(fig, Fmt("!%s: %s[%zu]: no object \"%s\" in the level", solFile.c_str(),
                       p == &sol.solution ? "solution" : "threeStars", i, name.c_str()));
    }
  if (!fig.ok) return fig;
  fig.hasTimer = qe::FindObjectOfType<LevelTimer>() != nullptr;
  fig.hasItem = h.Find("Item") != nullptr || h.FindAny("Item") != nullptr;
  CheckViews(level, fig);

  // The solution wins.
  const Run win = sim.Play(sol.solution, PlanLength(sol.solution));
  fig.taps = int(sol.solution.size());
  if (!win.missed.empty()) Fault(fig, "solution: the tap " + win.missed + " found nothing to tap");
  if (win.won) {
    fig.won = true;
    fig.winAt = win.wonAt;
  } else {
    Fault(fig, win.lost ? Fmt("solution: lost at %.2f s", win.lostAt) : "solution: no win within 8 s of the last tap");
  }

  // The three-star solution takes the item and wins with time left.
  if (fig.hasItem || fig.hasTimer) {
    const Plan& p3 = sol.ForThreeStars();
    const Run three = &p3 == &sol.solution ? win : sim.Play(p3, PlanLength(p3));
    fig.threeStars = three.won && (!fig.hasItem || three.item) && (!fig.hasTimer || three.timerLeft > 0);
    if (!three.missed.empty()) Fault(fig, "threeStars: the tap " + three.missed + " found nothing to tap");
    if (!three.won) Fault(fig, "threeStars: no win");
    else if (fig.hasItem && !three.item) Fault(fig, "threeStars: won without the item");
    else if (fig.hasTimer && three.timerLeft <= 0) Fault(fig, "threeStars: won after the countdown ran out");
  }

  // Nothing done: no win, no loss at once, and the level keeps going or restarts cleanly.
  {
    // The sanitizer pass only looks at the first seconds.
    const Run idle = sim.Play({}, o.quick ? kIdleGrace + 1 : kIdleSeconds, true);
    if (idle.won) Fault(fig, Fmt("idle: won at %.2f s without a tap", idle.wonAt));
    for (const std::string& u : idle.unsettled) Fault(fig, "idle: " + u);
    if (idle.lost && idle.lostAt < kIdleGrace && !sol.idleLoses)
      Fault(fig, Fmt("idle: an animal fell into a dead line at %.2f s without a tap", idle.lostAt));
    if (!idle.lost && sol.idleLoses && !o.quick) Fault(fig, "idle: \"idleLoses\" is set but doing nothing never loses");
    if (!idle.won && !idle.liveAtEnd && !(idle.lost && Universe::instance && Universe::instance->canTap))
      Fault(fig, "idle: after 30 s the level neither takes taps nor restarted");
  }

  // Sloppy timing still wins.
  if (!o.quick) {
    Rng rng(HashName(level));
    int wins = 0;
    for (int i = 0; i < kJitterTries; ++i) {
      const Plan p = Jittered(sol.solution, rng);
      if (sim.Play(p, PlanLength(p)).won) ++wins;
    }
    fig.jitterWins = wins;
    if (wins < kJitterNeeded)
      Fault(fig, Fmt("solution: wins only %d of %d tries with taps moved by up to %.2f s", wins, kJitterTries, kJitter));
  }

  // Random play: the share of plans of one to three taps that win (a difficulty figure).
  if (o.report) {
    const std::vector<std::string> names = sim.Tappables();
    Rng rng(HashName(level) ^ 0x5eed);
    int wins = 0;
    if (!names.empty())
      for (int i = 0; i < kRandomPlans; ++i) {
        Plan p;
        const int n = 1 + rng.Below(3);
        for (int k = 0; k < n; ++k) p.push_back({names[size_t(rng.Below(int(names.size())))], rng.Uniform(0, 5)});
        std::stable_sort(p.begin(), p.end(), [](const Tap& a, const Tap& b) { return a.at < b.at; });
        if (sim.Play(p, 5 + kAfterLastTap).won) ++wins;
      }
    fig.randomShare = double(wins) / kRandomPlans;
  }
  return fig;
}

// ---- Results across processes -------------------------------------------------------------------

std::string Encode(const Figures& f) {
  std::string s = Fmt("%d %d %.4f %d %d %d %d %d %.4f\n", f.ok, f.won, f.winAt, f.taps, f.jitterWins, f.threeStars,
                      f.hasItem, f.hasTimer, f.randomShare);
  for (const std::string& l : f.faults) s += l + "\n";
  return s;
}

Figures Decode(const std::string& text) {
  Figures f;
  std::istringstream in(text);
  std::string first;
  if (!std::getline(in, first)) {
    Fault(f, "the check crashed");
    return f;
  }
  int ok = 0, won = 0, three = 0, item = 0, timer = 0;
  if (std::sscanf(first.c_str(), "%d %d %lf %d %d %d %d %d %lf", &ok, &won, &f.winAt, &f.taps, &f.jitterWins, &three,
                  &item, &timer, &f.randomShare) != 9) {
    Fault(f, "the check crashed");
    return f;
  }
  f.ok = ok;
  f.won = won;
  f.threeStars = three;
  f.hasItem = item;
  f.hasTimer = timer;
  for (std::string l; std::getline(in, l);) f.faults.push_back(l);
  return f;
}

// Each level in its own process: levels run side by side, and one that crashes the engine is a
// fault of that level only.
std::vector<Figures> CheckAll(const Options& o, const std::vector<std::string>& levels) {
  struct Job {
    pid_t pid = -1;
    int fd = -1;
    std::string out;
  };
  std::vector<Figures> results(levels.size());
  std::vector<Job> jobs(levels.size());
  size_t started = 0, finished = 0;
  std::vector<size_t> running;
  auto collect = [&](size_t i) {
    char buf[4096];
    ssize_t n;
    while ((n = read(jobs[i].fd, buf, sizeof buf)) > 0) jobs[i].out.append(buf, size_t(n));
    close(jobs[i].fd);
    int status = 0;
    waitpid(jobs[i].pid, &status, 0);
    results[i] = Decode(jobs[i].out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      results[i].ok = false;
      if (results[i].faults.empty() || results[i].faults.back() != "the check crashed")
        results[i].faults.push_back(WIFSIGNALED(status) ? Fmt("the check crashed (signal %d)", WTERMSIG(status))
                                                         : "the check crashed");
    }
    ++finished;
  };
  while (finished < levels.size()) {
    while (started < levels.size() && running.size() < size_t(o.jobs)) {
      int fds[2];
      if (pipe(fds) != 0) return results;
      std::fflush(stdout);
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        const std::string s = Encode(CheckLevel(o, levels[started]));
        size_t off = 0;
        while (off < s.size()) {
          const ssize_t w = write(fds[1], s.data() + off, s.size() - off);
          if (w <= 0) break;
          off += size_t(w);
        }
        close(fds[1]);
        _exit(0);
      }
      close(fds[1]);
      jobs[started].pid = pid;
      jobs[started].fd = fds[0];
      running.push_back(started++);
    }
    // Collect the oldest first: output stays in level order.
    const size_t i = running.front();
    running.erase(running.begin());
    collect(i);
  }
  return results;
}

std::vector<std::string> ShippedLevels(const std::string& assets) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(assets) / "scenes", ec)) {
    const std::string n = e.path().stem().string();
    if (e.path().extension() == ".json" && (n.rfind("Level_", 0) == 0 || n.rfind("Puzzle_", 0) == 0)) names.push_back(n);
  }
  // Level_1_2 before Level_1_10, puzzles after the levels.
  auto key = [](const std::string& n) {
    std::vector<long> k{n[0] == 'P' ? 1L : 0L};
    for (size_t i = 0; i < n.size();)
      if (std::isdigit(static_cast<unsigned char>(n[i]))) {
        size_t j = i;
        while (j < n.size() && std::isdigit(static_cast<unsigned char>(n[j]))) ++j;
        k.push_back(std::stol(n.substr(i, j - i)));
        i = j;
      } else {
        ++i;
      }
    return k;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return names;
}

int Jobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
  return std::clamp(n, 1, 4);
}

// ---- Search -----------------------------------------------------------------------------------

int Search(const Options& o, const std::string& level, int maxTaps, double grid, double until, int budget) {
  Sim sim(o.assets, level);
  const std::vector<std::string> names = sim.Tappables();
  if (names.empty()) {
    std::printf("%s: nothing to tap\n", level.c_str());
    return 1;
  }
  std::vector<double> times;
  for (double t = 0; t <= until + 1e-9; t += grid) times.push_back(t);
  struct Found {
    Plan plan;
    double at;
    bool item;
  };
  std::vector<Found> found;
  int tried = 0;
  // Breadth first: every plan of one tap, then of two, ...; taps in time order.
  std::vector<Plan> frontier{{}};
  for (int depth = 1; depth <= maxTaps && tried < budget; ++depth) {
    std::vector<Plan> nextFrontier;
    for (const Plan& base : frontier) {
      const double from = base.empty() ? 0 : base.back().at;
      for (double t : times) {
        if (t < from) continue;
        for (const std::string& n : names) {
          if (tried >= budget) break;
          Plan p = base;
          p.push_back({n, t});
          ++tried;
          const Run r = sim.Play(p, p.back().at + kAfterLastTap);
          if (r.won && r.missed.empty()) found.push_back({p, r.wonAt, r.item});
          else if (!r.lost && depth < maxTaps) nextFrontier.push_back(p);
        }
      }
    }
    frontier = std::move(nextFrontier);
    if (!found.empty()) break;  // the shortest plans are the interesting ones
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.at < b.at; });
  std::printf("%s: %d plans tried, %zu win\n", level.c_str(), tried, found.size());
  for (size_t i = 0; i < found.size() && i < 20; ++i)
    std::printf("  win %.2f s%s: %s\n", found[i].at, found[i].item ? " +item" : "", PlanText(found[i].plan).c_str());
  return found.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> levels;
  std::string search, trace;
  bool threeStarsTrace = false;
  int maxTaps = 2, budget = 4000;
  double grid = 0.25, until = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--assets") o.assets = value();
    else if (a == "--quick") o.quick = true;
    else if (a == "--report") o.report = true;
    else if (a == "--jobs") o.jobs = std::atoi(value().c_str());
    else if (a == "--search") search = value();
    else if (a == "--trace") trace = value();
    else if (a == "--trace3") trace = value(), threeStarsTrace = true;
    else if (a == "--taps") maxTaps = std::atoi(value().c_str());
    else if (a == "--grid") grid = std::atof(value().c_str());
    else if (a == "--until") until = std::atof(value().c_str());
    else if (a == "--budget") budget = std::atoi(value().c_str());
    else if (a == "-h" || a == "--help") {
      std::printf("levelcheck [--assets DIR] [--quick] [--report] [--jobs N] [LEVEL...]\n"
                  "levelcheck --search LEVEL [--taps N] [--grid S] [--until S] [--budget N]\n");
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "levelcheck: unknown option %s\n", a.c_str());
      return 2;
    } else {
      levels.push_back(a);
    }
  }
  if (o.jobs <= 0) o.jobs = Jobs();
  RegisterGameTypes();
  if (!std::getenv("LEVELCHECK_VERBOSE")) qe::Log::SetSink([](qe::LogLevel, std::string_view) {});  // the game's own lines are noise here
  if (!trace.empty()) {
    Solution sol;
    std::string error;
    if (!ReadSolution(fs::path(o.assets) / "scenes" / (trace + ".solution"), sol, &error)) {
      std::printf("scenes/%s.solution: %s\n", trace.c_str(), error.c_str());
      return 1;
    }
    Sim sim(o.assets, trace);
    sim.trace_ = true;
    const Plan& p = threeStarsTrace ? sol.ForThreeStars() : sol.solution;
    const Run r = sim.Play(p, PlanLength(p));
    std::printf("%s: %s\n", PlanText(p).c_str(), r.won ? Fmt("won at %.2f s", r.wonAt).c_str() : r.lost ? "lost" : "no win");
    return r.won ? 0 : 1;
  }
  if (!search.empty())
    return Search(o, search, std::max(1, maxTaps), std::max(kFrame, grid), until, std::max(1, budget));

  if (levels.empty()) levels = ShippedLevels(o.assets);
  if (levels.empty()) {
    std::printf("levelcheck: no levels under %s/scenes\n", o.assets.c_str());
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::vector<Figures> results = CheckAll(o, levels);
  int failed = 0;
  if (o.report)
    std::printf("%-10s %-4s %-10s %-6s %-9s %-4s %-7s\n", "level", "wins", "robust", "3stars", "time", "taps", "random");
  for (size_t i = 0; i < levels.size(); ++i) {
    const Figures& f = results[i];
    if (!f.ok) ++failed;
    const std::string scene = "scenes/" + levels[i] + ".json";
    for (const std::string& line : f.faults) {
      if (!line.empty() && line[0] == '!') std::printf("%s\n", line.c_str() + 1);
      else std::printf("%s: %s\n", scene.c_str(), line.c_str());
    }
    const std::string robust = f.jitterWins < 0 ? "-" : Fmt("%d/%d", f.jitterWins, kJitterTries);
    const std::string stars = !(f.hasItem || f.hasTimer) ? "-" : f.threeStars ? "yes" : "no";
    if (o.report)
      std::printf("%-10s %-4s %-10s %-6s %-9s %-4d %-7s\n", levels[i].c_str(), f.won ? "yes" : "no", robust.c_str(),
                  stars.c_str(), f.won ? Fmt("%.2f s", f.winAt).c_str() : "-", f.taps,
                  f.randomShare < 0 ? "-" : Fmt("%.0f%%", 100 * f.randomShare).c_str());
    else
      std::printf("%s: %s\n", levels[i].c_str(), f.ok ? "ok" : "FAILED");
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%zu levels, %d failed, %.1f s\n", levels.size(), failed, secs);
  return failed ? 1 : 0;
}
