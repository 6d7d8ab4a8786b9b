// Bad physics data never reaches Box2D (whose assertions abort the process): scene files are
// refused with the field named, and run-time calls with bad numbers are logged and ignored.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/physics_support.h"

using namespace qe;
using physics_test::PhysicsTest;

namespace {

// `name` becomes both the test's suffix and a folder name, so it must be unique and made of
// letters and digits only.
struct BadCase {
  const char* name;
  const char* component;  // one component object, JSON
  const char* expect;     // part of the error
};

// This does not build on PhysicsTest, whose SetUp boots on the shared fixture folder: each case
// needs a harness on a folder of its own.
class BadSceneData : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSceneData, IsRefusedAtLoadWithTheFieldNamed) {
  const BadCase& c = GetParam();
  namespace fs = std::filesystem;
  // With a folder for each case, cases running side by side cannot overwrite each other's
  // Bad.json.
  const fs::path dir = fs::path(QUILLORY_BINARY_DIR) / "physics_validation" / c.name;
  fs::create_directories(dir / "scenes");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the load reads it. The component text is pasted in unchanged and must be one complete
  // JSON object.
  std::ofstream(dir / "scenes" / "Bad.json") << R"({"format": 1, "objects": [{"name": "Thing", "components": [)"
                                              << c.component << "]}]}";
  physics_test::RegisterProbes();
  HarnessOptions o;
  o.assetsDir = dir.string();
  o.installers = {InstallPhysics, InstallInput};
  Harness h(o);
  Log::SetEcho(false);
  const bool loaded = h.Load("Bad");
  Log::SetEcho(true);
  EXPECT_FALSE(loaded);
  // The error has to carry both the expected fragment and, below, the name of the object, so that
  // whoever edits the scene can find the place.
  EXPECT_NE(h.engine().lastSceneError().find(c.expect), std::string::npos) << h.engine().lastSceneError();
  EXPECT_NE(h.engine().lastSceneError().find("Thing"), std::string::npos) << h.engine().lastSceneError();
}

// Each case breaks one rule and keeps the others. NinePoints is a proper convex ring, so only the
// count can refuse it; in InALine three points share y = 0, which counts as not convex;
// NearDuplicate has two corners about 0.002 apart; 1e40 is valid JSON but beyond a float's range
// of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Fields, BadSceneData,
    ::testing::Values(
        BadCase{"NinePoints",
                R"({"type": "PolygonCollider2D", "points": [[1,0],[0.77,0.64],[0.17,0.98],[-0.5,0.87],[-0.94,0.34],[-0.94,-0.34],[-0.5,-0.87],[0.17,-0.98],[0.77,-0.64]]})",
                "at most 8"},
        BadCase{"Concave", R"({"type": "PolygonCollider2D", "points": [[0,0],[2,0],[1,0.5],[2,2],[0,2]]})", "not convex"},
        BadCase{"SelfCrossing", R"({"type": "PolygonCollider2D", "points": [[0,0],[2,2],[2,0],[0,1]]})", "not convex"},
        BadCase{"InALine", R"({"type": "PolygonCollider2D", "points": [[0,0],[1,0],[2,0],[1,1]]})", "not convex"},
        BadCase{"NearDuplicate", R"({"type": "PolygonCollider2D", "points": [[0,0],[1,0],[1,1],[1.001,1.002],[0,1]]})",
                "closer than"},
        BadCase{"TwoPoints", R"({"type": "PolygonCollider2D", "points": [[0,0],[1,0]]})", "at least 3"},
        BadCase{"HugeNumber", R"({"type": "PolygonCollider2D", "points": [[0,0],[1e40,0],[0,1]]})", "points"},
        BadCase{"EdgeOfOne", R"({"type": "EdgeCollider2D", "points": [[0,0]]})", "at least 2"},
        BadCase{"EdgeRepeat", R"({"type": "EdgeCollider2D", "points": [[0,0],[0,0],[1,0]]})", "closer than"},
        BadCase{"FlatBox", R"({"type": "BoxCollider2D", "size": [1, 0]})", "size"},
        BadCase{"ZeroRadius", R"({"type": "CircleCollider2D", "radius": 0})", "radius"},
        BadCase{"NegativeDensity", R"({"type": "CircleCollider2D", "density": -1})", "density"},
        BadCase{"Springy", R"({"type": "BoxCollider2D", "bounciness": 1.5})", "bounciness"},
        BadCase{"BodyType", R"({"type": "Rigidbody2D", "bodyType": 3})", "bodyType"},
        BadCase{"NoMass", R"({"type": "Rigidbody2D", "mass": 0})", "mass"},
        BadCase{"Limits", R"({"type": "HingeJoint2D", "limits": {"min": 30, "max": -30}})", "min is above max"},
        BadCase{"MotorTorque", R"({"type": "HingeJoint2D", "motor": {"maxMotorTorque": -5}})", "maxMotorTorque"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, BadNumbersAtRunTimeAreIgnored) {
  Log::SetEcho(false);
  int errors = 0;
  // The sink holds a reference to the local `errors`, so it must be taken off before the test
  // returns.
  Log::SetSink([&errors](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
  Ground();
  GameObject* go = Make("Owl", {0, 2});
  auto* rb = Body(go);
  auto* circle = Circle(go);
  auto* box = Box(go, {0.5f, 0.5f});
  auto* poly = go->AddComponent<PolygonCollider2D>();
  // Read once all three colliders are on, since adding them may change the mass; the refused calls
  // must leave it at this value.
  const float mass = rb->mass();
  const float nan = std::nanf(""), inf = INFINITY;

  circle->SetDensity(nan);
  circle->SetDensity(-2);
  circle->SetRadius(0);
  box->SetSize({inf, 1});
  // The third corner (1, 0.5) dents the outline. This setter also tells its caller of the refusal,
  // by returning false.
  EXPECT_FALSE(poly->SetPoints({{0, 0}, {2, 0}, {1, 0.5f}, {2, 2}, {0, 2}}));
  rb->SetMass(-1);
  rb->SetVelocity({nan, 0});
  rb->AddForce({inf, 0});
  rb->AddTorque(nan);
  rb->MovePosition({0, inf});
  rb->SetGravityScale(nan);
  EXPECT_FLOAT_EQ(rb->mass(), mass);
  // Eleven bad calls were made above, from the first SetDensity to SetGravityScale, and each must
  // log at least one error. More are allowed, as one call may log twice.
  EXPECT_GE(errors, 11);

  // Geometry that goes bad through its object: the collider leaves the world, nothing aborts.
  go->transform.SetLocalScale({0, 0});
  // The step between the change of scale and the checks gives physics its chance to see the new
  // scale; the way back needs one too.
  StepPhysics(1);
  EXPECT_FALSE(box->isSimulated());
  EXPECT_FALSE(circle->isSimulated());
  go->transform.SetLocalScale({1, 1});
  StepPhysics(1);
  // Both colliders return by themselves once the scale is usable again, without being added anew.
  EXPECT_TRUE(box->isSimulated());
  EXPECT_TRUE(circle->isSimulated());
  // A position that is not a number leaves the body where it was.
  go->transform.SetPosition({nan, 0});
  StepPhysics(1);
  EXPECT_TRUE(IsFinite(rb->position()));
  EXPECT_TRUE(IsFinite(go->transform.position()));  // and its object went back to it
  StepPhysics(100);
  // The zero radius was refused, so the circle still has 0.5 and its centre rests about that far
  // above the ground at y = 0. The tolerance covers the small gap or overlap Box2D leaves at
  // contacts.
  EXPECT_NEAR(go->transform.position().y, 0.505f, 0.02f);  // the transform followed the body again
  Log::SetSink(nullptr);
  Log::SetEcho(true);
}

}  // namespace
