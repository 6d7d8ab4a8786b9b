// Objects and components: creation order, activation, destroy, finding, calls by name.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/Harness.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Time.h"
#include "support/CoreProbes.h"

using probes::Log;
using probes::Probe;

namespace {

// Gives the position of the first matching log entry, or -1 when it was never logged, so the tests
// use -1 to show that a callback did not run.
int IndexOf(const std::string& entry) {
  auto it = std::find(Log().begin(), Log().end(), entry);
  return it == Log().end() ? -1 : int(it - Log().begin());
}

// Each object gets Awake and OnEnable as a pair, parent before child, and no Start comes until the
// whole scene is awake. First wakes ahead of A although the type search further down lists it
// after A1, so wake order and search order are not the same.
TEST(Lifecycle, SceneLoadWakesCreateFirstThenFileOrderAndStartsAfterEveryAwake) {
  qe::Harness h(probes::Options());
  probes::Clear();
  ASSERT_TRUE(h.Load("Lifecycle"));
  const std::vector<std::string> expected = {"First.Awake", "First.OnEnable", "A.Awake",  "A.OnEnable",
                                             "A1.Awake",    "A1.OnEnable",    "B.Awake",  "B.OnEnable",
                                             "First.Start", "A.Start",        "A1.Start", "B.Start"};
  EXPECT_EQ(Log(), expected);
  // The inactive object waits for its first activation.
  EXPECT_EQ(IndexOf("Off.Awake"), -1);
  // FindAny is needed here because Find passes over inactive objects.
  qe::GameObject* off = h.FindAny("A/Off");
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->activeInHierarchy());
  // A reference authored as "@a/Off" reaches the inactive child.
  EXPECT_EQ(h.Find("B")->GetComponent<Probe>()->target.get(), off);
  probes::Clear();
  // Awake and OnEnable run inside this call. Start is left for the next frame, hence the Step
  // before it is checked.
  off->SetActive(true);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Off.Awake", "Off.OnEnable"}));
  h.Step();
  EXPECT_EQ(Log().back(), "Off.Start");
}

TEST(Lifecycle, TurningOffDisablesChildrenAndTurningOnEnablesThemAgain) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::GameObject* a = h.Find("A");
  Probe* a1 = h.Find("A/A1")->GetComponent<Probe>();
  // The count is compared with itself later, since the load may already have run some updates.
  const int before = a1->updates;
  probes::Clear();
  a->SetActive(false);
  EXPECT_EQ(Log(), (std::vector<std::string>{"A.OnDisable", "A1.OnDisable"}));
  EXPECT_FALSE(a1->gameObject()->activeInHierarchy());
  // Turning off the parent leaves the child's own flag set. That flag is how A1 comes back with A
  // while Off, which is off by its own flag, does not.
  EXPECT_TRUE(a1->gameObject()->activeSelf());
  h.Step(3);
  EXPECT_EQ(a1->updates, before);  // no Update while off
  EXPECT_EQ(h.Find("A1"), nullptr);
  probes::Clear();
  a->SetActive(true);
  // No second Awake; the child that was off by itself stays off.
  EXPECT_EQ(Log(), (std::vector<std::string>{"A.OnEnable", "A1.OnEnable"}));
  h.Step();
  EXPECT_GT(a1->updates, before);
}

// Destroy works in two stages: the object drops out of Find at once, while callbacks and the
// clearing of handles wait for the end of the frame. Destroying A takes its child A1 along, which
// is why a handle to A1's component is watched too.
TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndHandlesThenReadNull) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::GameObject* a = h.Find("A");
  qe::ObjRef ref(a);
  qe::Ref<Probe> child(h.Find("A/A1")->GetComponent<Probe>());
  probes::Clear();
  qe::Destroy(a);
  EXPECT_TRUE(ref);  // still there during this frame
  EXPECT_EQ(h.Find("A"), nullptr);  // but no longer found
  EXPECT_TRUE(Log().empty());
  h.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(child);
  EXPECT_NE(IndexOf("A.OnDisable"), -1);
  EXPECT_NE(IndexOf("A1.OnDestroy"), -1);
  // The inactive child never woke: no OnDestroy for it.
  EXPECT_EQ(IndexOf("Off.OnDestroy"), -1);
}

// The counts fit frames of 1/60 s: 59 make about 0.983 s, just short of the delay, and 61 make
// about 1.017 s. The 30 frames at time scale 0 add nothing; on real time they would have brought
// the total to 89 frames and ended the object.
TEST(Lifecycle, DestroyAfterADelayUsesGameTime) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::ObjRef b(h.Find("B"));
  qe::Destroy(b.get(), 1.0f);
  h.Step(59);
  EXPECT_TRUE(b);
  qe::Time::SetTimeScale(0);
  h.Step(30);
  EXPECT_TRUE(b);
  // The delay resumes from where it stood and does not start over, so two more frames are enough.
  qe::Time::SetTimeScale(1);
  h.Step(2);
  EXPECT_FALSE(b);
}

TEST(Lifecycle, ASingletonThatDestroysItselfInAwakeGetsNoFurtherCalls) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  probes::Clear();
  qe::GameObject* go = qe::CreateGameObject("Twin");
  // The object is off while the probe is set up, so that label and flag are in place when
  // SetActive(true) runs Awake.
  go->SetActive(false);
  auto* p = go->AddComponent<Probe>();
  p->label = "Twin";
  p->destroySelfInAwake = true;
  go->SetActive(true);
  h.Step(2);
  // OnDestroy still comes because Awake has run, but OnEnable, Start and OnDisable are all absent,
  // even after two frames.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Twin.Awake", "Twin.OnDestroy"}));
}

TEST(Lifecycle, AnObjectTurnedOnInsideAnotherAwakeWakesAtOnce) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::GameObject* off = h.FindAny("A/Off");
  probes::Clear();
  qe::GameObject* go = qe::CreateGameObject("Waker");
  go->SetActive(false);
  auto* p = go->AddComponent<Probe>();
  p->label = "Waker";
  p->target = off;
  p->activateTargetInAwake = true;
  go->SetActive(true);
  // The calls nest: the target finishes its Awake and OnEnable before the waker reaches its own
  // OnEnable. No frame is stepped, so all four entries come from the one SetActive call.
  EXPECT_EQ(Log(), (std::vector<std::string>{"Waker.Awake", "Off.Awake", "Off.OnEnable", "Waker.OnEnable"}));
}

TEST(Lifecycle, KeptAliveObjectsSurviveASingleLoadAndTheOldSceneGoes) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Menu"));
  qe::ObjRef keeper(h.Find("Keeper"));
  qe::ObjRef menu(h.Find("Menu"));
  // Both handles must start out set, or the later check that menu reads null would pass without
  // proving anything.
  ASSERT_TRUE(keeper && menu);
  ASSERT_TRUE(h.Load("Lifecycle"));
  h.Step();
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(menu);
  EXPECT_FALSE(qe::SceneManager::GetSceneByName("Menu").IsValid());
  EXPECT_TRUE(qe::SceneManager::GetSceneByName("Lifecycle").isLoaded());
  // The surviving Keeper does not keep its old scene in the count.
  EXPECT_EQ(qe::SceneManager::sceneCount(), 1);
}

TEST(Lifecycle, FindObjectsOfTypeSkipsInactiveObjectsAndCoversEveryLoadedScene) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  ASSERT_TRUE(qe::SceneManager::LoadScene("Menu", qe::LoadSceneMode::Additive));
  h.Step();
  auto labels = [] {
    std::vector<std::string> out;
    for (Probe* p : qe::FindObjectsOfType<Probe>()) out.push_back(p->label);
    return out;
  };
  // Results are grouped by scene in load order, with a parent directly before its child.
  EXPECT_EQ(labels(), (std::vector<std::string>{"A", "A1", "First", "B", "Keeper", "Menu"}));
  h.Find("A")->SetActive(false);
  EXPECT_EQ(labels(), (std::vector<std::string>{"First", "B", "Keeper", "Menu"}));
  // Seven are the six listed above plus Off. A and A1 count again although A is now off.
  EXPECT_EQ(qe::FindObjectsOfType<Probe>(true).size(), 7u);  // inactive ones on request
}

TEST(Lifecycle, MethodsAreCalledByNameWithEachArgumentKind) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Level"));
  qe::GameObject* crate = h.Find("Crate2");
  ASSERT_NE(crate, nullptr);
  auto* root = crate->GetComponent<Probe>();
  auto* lid = crate->Find("Lid")->GetComponent<Probe>();
  // One Invoke runs every call bound to the button in the scene file, on both the crate and its
  // lid. The checks below cover no argument, int, float, string, bool and object reference in
  // turn.
  h.Find("Button")->GetComponent<probes::Caller>()->onClick.Invoke();
  EXPECT_EQ(root->hits, 1);
  EXPECT_EQ(lid->number, 5);
  EXPECT_FLOAT_EQ(root->scale, 2.5f);
  EXPECT_EQ(root->label, "hello");
  EXPECT_TRUE(root->flag);
  EXPECT_EQ(root->received.get(), lid->gameObject());
  // SendMessage straight from code, and an int given to a float parameter.
  EXPECT_TRUE(crate->SendMessage("SetScale", qe::Arg::Int(3)));
  EXPECT_FLOAT_EQ(root->scale, 3.0f);
  // An unknown method name yields false instead of stopping the program.
  EXPECT_FALSE(crate->SendMessage("NoSuchMethod", {}, false));
}

TEST(Lifecycle, PrefabInstancesTakeTheirOverridesAndInternalReferences) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Level"));
  qe::GameObject* crate = h.Find("Crate2");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->transform.position(), (qe::Vec2{3, 4}));
  auto* root = crate->GetComponent<Probe>();
  EXPECT_EQ(root->number, 7);
  EXPECT_EQ(root->label, "crate");
  EXPECT_EQ(crate->Find("Lid")->GetComponent<Probe>()->label, "lid-override");
  // The reference must lead to this instance's own Lid, so it is compared by address with the
  // child found under the same crate.
  EXPECT_EQ(root->target.get(), crate->Find("Lid"));
}

TEST(Lifecycle, InstantiateCopiesATreeAndPointsItsReferencesIntoTheCopy) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Level"));
  qe::GameObject* crate = h.Find("Crate2");
  probes::Clear();
  // The source is a live object, not a prefab, so its current field values are copied. They are in
  // place before Awake, as the log entries below already carry the copied labels.
  qe::GameObject* copy = qe::Instantiate(crate, {10, 0}, 90);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, crate);
  EXPECT_EQ(copy->transform.position(), (qe::Vec2{10, 0}));
  auto* p = copy->GetComponent<Probe>();
  EXPECT_EQ(p->number, 7);
  // A reference still aimed at the original crate's Lid would fail here, because the two lids are
  // different objects.
  EXPECT_EQ(p->target.get(), copy->Find("Lid"));
  // Awake before Instantiate returns.
  EXPECT_EQ(Log(), (std::vector<std::string>{"crate.Awake", "crate.OnEnable", "lid-override.Awake",
                                             "lid-override.OnEnable"}));
  qe::GameObject* fromPrefab = qe::InstantiatePrefab("Crate", {1, 1}, 0);
  ASSERT_NE(fromPrefab, nullptr);
  EXPECT_EQ(fromPrefab->GetComponent<Probe>()->target.get(), fromPrefab->Find("Lid"));
  EXPECT_EQ(qe::InstantiatePrefab("NoSuchPrefab", {0, 0}, 0), nullptr);
}

// The parent applies scale, then rotation, then position: the child's (1, 0) becomes (2, 0), turns
// by 90 degrees to (0, 2), and moves to (1, 2).
TEST(Lifecycle, TransformsComposeThroughParents) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Lifecycle"));
  qe::GameObject* parent = qe::CreateGameObject("P");
  qe::GameObject* child = qe::CreateGameObject("C", parent);
  parent->transform.SetLocalPosition({1, 0});
  parent->transform.SetLocalRotation(90);
  parent->transform.SetLocalScale({2, 2});
  child->transform.SetLocalPosition({1, 0});
  const qe::Vec2 w = child->transform.position();
  EXPECT_NEAR(w.x, 1, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_FLOAT_EQ(child->transform.rotation(), 90);
  // SetPosition takes a world position and works back through the parent: (5, 5) less (1, 0) is
  // (4, 5), turned back by 90 degrees (5, -4), halved (2.5, -2) as the local position.
  child->transform.SetPosition({5, 5});
  EXPECT_NEAR(child->transform.position().x, 5, 1e-5);
  EXPECT_NEAR(child->transform.position().y, 5, 1e-5);
  // The tilt test reads the quaternion's z: about 0.2 at 23 degrees.
  child->transform.SetRotation(23.07f);
  // The value is the sine of half the world angle: sin(11.535 degrees) is about 0.2. The local
  // angle is about -67 degrees under the turned parent and would give a negative number.
  EXPECT_NEAR(child->transform.QuaternionZ(), 0.2f, 1e-3);
  EXPECT_EQ(child->Path(), "P/C");
}

}  // namespace
