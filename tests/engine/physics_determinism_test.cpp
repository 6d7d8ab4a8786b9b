// Same scene, same taps, same build: the same positions step for step, after a reload and in
// another process. The scene: 200 bodies, ten hanging kinematic ones released by taps, crates
// that spin whatever animal hits them.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/physics_support.h"

extern char** environ;

using namespace qe;

namespace {

// Spins away from whatever animal hits it, like a penguin.
class Spinner : public Component {
 public:
  static inline int hits = 0;
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (!c.gameObject || !c.gameObject->CompareTag("Animals")) return;
    ++hits;
    physics_test::Heard().push_back(name() + " hit by " + c.gameObject->name);
    const float dx = c.gameObject->transform.position().x - transform().position().x;
    GetComponent<Rigidbody2D>()->AddTorque(dx >= 0 ? 40.0f : -40.0f);
  }
};

// Hangs until tapped, then falls with a spin, like an owl.
class Releaser : public Component {
 public:
  static inline int releases = 0;
  void OnMouseDown() override {
    auto* rb = GetComponent<Rigidbody2D>();
    if (!rb->isKinematic()) return;
    ++releases;
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    GetComponent<CircleCollider2D>()->SetDensity(3);
    rb->AddTorque(15);
  }
};

struct Replay {
  std::vector<float> poses;  // x, y, rotation of every body, creation order
  std::vector<std::string> events;
  int hits = 0, releases = 0;
  bool operator==(const Replay& o) const {
    return poses.size() == o.poses.size() &&
           std::memcmp(poses.data(), o.poses.data(), poses.size() * sizeof(float)) == 0 && events == o.events;
  }
};

// Taps at fixed physics steps on the hangers, by name, through the real input path.
Replay Play(Harness& h, int steps) {
  Spinner::hits = Releaser::releases = 0;
  physics_test::Heard().clear();
  EXPECT_TRUE(h.Load("Pile200"));
  PhysicsSystem* phys = h.engine().GetSystem<PhysicsSystem>();
  const int64_t first = phys->stepCount();
  int nextTap = 0;
  while (phys->stepCount() - first < steps) {
    const int64_t at = phys->stepCount() - first;
    if (nextTap < 10 && at >= 60 + nextTap * 45) {
      EXPECT_TRUE(Input::TapObject(h.Find("Hanger" + std::to_string(nextTap))));
      ++nextTap;
    }
    h.Step(1);
  }
  Replay r;
  for (Rigidbody2D* rb : FindObjectsOfType<Rigidbody2D>()) {
    const Transform& t = rb->transform();
    r.poses.insert(r.poses.end(), {t.position().x, t.position().y, t.rotation()});
  }
  r.events = physics_test::Heard();
  r.hits = Spinner::hits;
  r.releases = Releaser::releases;
  return r;
}

std::unique_ptr<Harness> Boot() {
  RegisterEngineTypes();
  physics_test::RegisterProbes();
  Register<Spinner>("Spinner");
  Register<Releaser>("Releaser");
  Screen::Reset();
  HarnessOptions o;
  o.assetsDir = QUILLORY_FIXTURES "/physics";
  o.installers = {InstallPhysics, InstallInput};
  return std::make_unique<Harness>(o);
}

constexpr int kSteps = 1000;

TEST(PhysicsDeterminism, ReplayAfterAReloadGivesTheSamePositions) {
  auto h = Boot();
  const Replay a = Play(*h, kSteps);
  ASSERT_EQ(a.poses.size(), 600u);
  EXPECT_EQ(a.releases, 10);  // every tap released its hanger
  EXPECT_GT(a.hits, 20);      // and the crates were hit and spun
  const Replay b = Play(*h, kSteps);
  EXPECT_TRUE(a == b);
  // A different tap schedule is a different game: the comparison can fail.
  Spinner::hits = 0;
  ASSERT_TRUE(h->Load("Pile200"));
  h->Step(100);
  Replay c;
  for (Rigidbody2D* rb : FindObjectsOfType<Rigidbody2D>())
    c.poses.insert(c.poses.end(), {rb->transform().position().x, rb->transform().position().y, rb->transform().rotation()});
  EXPECT_FALSE(a == c);
}

// Run by the test below in a second process; skipped when run on its own.
TEST(PhysicsDeterminism, DumpForParent) {
  const char* path = std::getenv("QUILLORY_PHYSICS_DUMP");
  if (!path) GTEST_SKIP() << "run by ReplayInAnotherProcess";
  auto h = Boot();
  const Replay r = Play(*h, kSteps);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(r.poses.data()), std::streamsize(r.poses.size() * sizeof(float)));
}

TEST(PhysicsDeterminism, ReplayInAnotherProcessGivesTheSamePositions) {
  const std::string dump = std::string(QUILLORY_BINARY_DIR) + "/physics_determinism_" + std::to_string(getpid()) + ".bin";
  std::remove(dump.c_str());
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  std::string filter = "--gtest_filter=PhysicsDeterminism.DumpForParent";
  std::string env = "QUILLORY_PHYSICS_DUMP=" + dump;
  std::vector<char*> args{self, filter.data(), nullptr};
  std::vector<char*> envs;
  for (char** e = environ; *e; ++e) envs.push_back(*e);
  envs.push_back(env.data());
  envs.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, args.data(), envs.data()), 0);

  auto h = Boot();
  const Replay mine = Play(*h, kSteps);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(dump, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(dump.c_str());
  ASSERT_EQ(bytes.size(), mine.poses.size() * sizeof(float));
  EXPECT_EQ(std::memcmp(bytes.data(), mine.poses.data(), bytes.size()), 0);
}

}  // namespace
