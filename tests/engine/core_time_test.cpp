// Clocks, fixed steps, routines, delayed calls, tweens and animators, counted in frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/ClipInfo.h"
#include "engine/app/Harness.h"
#include "engine/core/Log.h"
#include "engine/time/Time.h"
#include "engine/time/Tween.h"
#include "support/CoreProbes.h"

using probes::Probe;

namespace {

struct Fixture : ::testing::Test {
  qe::Harness h{probes::Options()};
  Probe* probe = nullptr;
  void SetUp() override {
    ASSERT_TRUE(h.Load("Lifecycle"));
    probe = h.Find("B")->GetComponent<Probe>();
  }
};

class Stepper : public qe::Component {
 public:
  int fixed = 0;
  void FixedUpdate() override { ++fixed; }
};

TEST_F(Fixture, SixtyFramesMakeExactlyFiftyFixedSteps) {
  qe::Register<Stepper>("Stepper");
  auto* s = h.Find("B")->AddComponent<Stepper>();
  h.Step(1);  // its Start
  s->fixed = 0;
  h.Step(600);
  EXPECT_EQ(s->fixed, 500);
  qe::Time::SetTimeScale(0);
  h.Step(60);
  EXPECT_EQ(s->fixed, 500);  // time scale 0: no steps
  qe::Time::SetTimeScale(1);
}

TEST_F(Fixture, GameTimeWaitsStandStillAtTimeScaleZeroWhileRealTimeWaitsRun) {
  int game = 0, real = 0;
  probe->StartCoroutine(probe->WaitGame(1.0, &game));
  probe->StartCoroutine(probe->WaitReal(1.0, &real));
  qe::Time::SetTimeScale(0);
  h.Step(59);
  EXPECT_EQ(real, 0);
  h.Step(1);
  EXPECT_EQ(real, 1);  // the first frame whose time is at least start + length
  h.Step(120);
  EXPECT_EQ(game, 0);
  qe::Time::SetTimeScale(1);
  h.Step(59);
  EXPECT_EQ(game, 0);
  h.Step(1);
  EXPECT_EQ(game, 1);
}

// Lengths come from data files (delays, clip headers): far too long means "never", not a wrap
// to the past that fires at once.
TEST_F(Fixture, HugeDelaysSaturateAndNeverFire) {
  EXPECT_EQ(qe::SecondsToNanos(1e300), INT64_MAX);
  EXPECT_EQ(qe::SecondsToNanos(-1e300), INT64_MIN);
  EXPECT_EQ(qe::SecondsToNanos(std::nan("")), 0);
  EXPECT_EQ(qe::SecondsToNanos(9.3e9), INT64_MAX);  // just past the range
  EXPECT_EQ(qe::SecondsToNanos(1.5), 1'500'000'000);
  EXPECT_EQ(qe::FramesToNanos(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(qe::FramesToNanos(44100 * 3, 44100), 3'000'000'000);
  h.Step(10);  // game time is past zero, so start + length would wrap
  int game = 0, real = 0, invoked = 0;
  probe->StartCoroutine(probe->WaitGame(1e300, &game));
  probe->StartCoroutine(probe->WaitReal(9.3e9, &real));
  probe->Invoke(1e300, [&] { ++invoked; });
  qe::Destroy(h.Find("A"), 1e30f);
  h.Step(5);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 0);
  EXPECT_EQ(invoked, 0);
  EXPECT_NE(h.Find("A"), nullptr);
}

TEST_F(Fixture, RoutinesEndWithTheirOwner) {
  int ticks = 0;
  probe->StartCoroutine(probe->Counter(&ticks));
  EXPECT_EQ(ticks, 1);  // ran at once up to its first wait
  h.Step(3);
  EXPECT_EQ(ticks, 4);
  probe->gameObject()->SetActive(false);
  h.Step(3);
  probe->gameObject()->SetActive(true);
  h.Step(3);
  EXPECT_EQ(ticks, 4);  // turning the object off ended it for good

  int other = 0;
  Probe* a = h.Find("A")->GetComponent<Probe>();
  a->StartCoroutine(a->Counter(&other));
  qe::Destroy(a->gameObject());
  h.Step(3);
  EXPECT_EQ(other, 1);
  EXPECT_EQ(h.engine().liveRoutines(), 0u);
}

TEST_F(Fixture, ARoutineRefusesToStartOnAnInactiveObject) {
  Probe* off = h.FindAny("A/Off")->GetComponent<Probe>();
  std::vector<std::string> lines;
  qe::Log::SetSink([&](qe::LogLevel, std::string_view s) { lines.emplace_back(s); });
  int ticks = 0;
  EXPECT_FALSE(off->StartCoroutine(off->Counter(&ticks)));
  qe::Log::SetSink(nullptr);
  EXPECT_EQ(ticks, 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("inactive"), std::string::npos);
}

TEST_F(Fixture, StoppingAndNestedRoutines) {
  int ticks = 0;
  qe::RoutineId id = probe->StartCoroutine(probe->Counter(&ticks));
  probe->StopCoroutine(id);
  h.Step(2);
  EXPECT_EQ(ticks, 1);
  int done = 0;
  probe->StartCoroutine(probe->Nested(&done));
  h.Step(29);
  EXPECT_EQ(done, 0);
  h.Step(2);  // the child ends at 0.5 s, the parent resumes the frame after
  EXPECT_EQ(done, 2);
}

// Routines that start, end and stop one another from inside their own resumes, and tweens
// made and killed inside another tween's callbacks: the bookkeeping keeps every record where
// the loops expect it, and the calls come in start order.
class Chainer : public qe::Component {
 public:
  std::vector<std::string> log;
  qe::RoutineId later;
  qe::Routine Once(std::string name) {
    log.push_back(name);
    co_return;
  }
  qe::Routine Ticks(std::string name, int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back(name + std::to_string(i));
      co_await qe::NextFrame();
    }
  }
  qe::Routine Spawner() {
    log.push_back("spawner");
    StartCoroutine(Once("once"));  // ends inside this resume
    StartCoroutine(Ticks("a", 3));
    later = StartCoroutine(Ticks("b", 3));
    co_await qe::NextFrame();
    log.push_back("spawner again");
    StopCoroutine(later);  // started after it: stopped before its turn this frame
    StartCoroutine(Once("late once"));
  }
};

TEST_F(Fixture, RoutinesStartedEndedAndStoppedInsideResumesKeepStartOrder) {
  qe::Register<Chainer>("Chainer");
  auto* c = h.Find("B")->AddComponent<Chainer>();
  c->StartCoroutine(c->Spawner());
  h.Step(4);
  EXPECT_EQ(c->log, (std::vector<std::string>{"spawner", "once", "a0", "b0", "spawner again", "late once", "a1", "a2"}));

  int made = 0, killedDone = 0, outerDone = 0;
  qe::Tween killed;
  qe::GameObject* target = h.Find("B");
  qe::Tweens::To(target, [] { return 0.0f; }, [&](float) {
    if (made++ == 0) {
      killed = qe::Tweens::To(target, [] { return 0.0f; }, [](float) {}, 1, 0.1f).OnComplete([&] { ++killedDone; });
      qe::Tweens::To(target, [] { return 0.0f; }, [](float) {}, 1, 0.05f);
    }
    if (made == 3) killed.Kill();
  }, 1, 0.1f).OnComplete([&] { ++outerDone; });
  h.Step(20);
  EXPECT_EQ(outerDone, 1);
  EXPECT_EQ(killedDone, 0) << "killed from another tween's step: no callback";
  EXPECT_EQ(qe::Tweens::ActiveCount(), 0);
}

TEST_F(Fixture, DelayedCallsRunOnceUnlessTheirOwnerDies) {
  int calls = 0;
  probe->Invoke(0.5, [&] { ++calls; });
  Probe* a = h.Find("A")->GetComponent<Probe>();
  a->Invoke(0.5, [&] { calls += 100; });
  qe::Destroy(a->gameObject());
  h.Step(29);
  EXPECT_EQ(calls, 0);
  h.Step(1);
  EXPECT_EQ(calls, 1);
  h.Step(60);
  EXPECT_EQ(calls, 1);
}

TEST_F(Fixture, ATweenCompletesOnceAfterItsLastValue) {
  qe::GameObject* go = probe->gameObject();
  float value = 0, atCompletion = -1;
  int completions = 0;
  qe::Tweens::To(go, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5f)
      .SetEase(qe::Ease::Linear)
      .OnComplete([&] {
        ++completions;
        atCompletion = value;
      });
  h.Step(15);
  EXPECT_NEAR(value, 0.5f, 0.04f);
  h.Step(15);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(atCompletion, 1.0f);
  h.Step(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(qe::Tweens::ActiveCount(), 0);
}

TEST_F(Fixture, ARealTimeTweenRunsAtTimeScaleZeroAndAGameTimeOneWaits) {
  qe::GameObject* go = probe->gameObject();
  int realDone = 0, gameDone = 0;
  qe::Tweens::Move(go, {5, 0}, 0.5f).SetUpdate(true).OnComplete([&] { ++realDone; });
  qe::GameObject* other = h.Find("A");
  qe::Tweens::Move(other, {5, 0}, 0.5f).OnComplete([&] { ++gameDone; });
  qe::Time::SetTimeScale(0);
  h.Step(31);
  EXPECT_EQ(realDone, 1);
  EXPECT_EQ(go->transform.position(), (qe::Vec2{5, 0}));
  EXPECT_EQ(gameDone, 0);
  qe::Time::SetTimeScale(1);
}

TEST_F(Fixture, TweensTakeTheirStartValueWhenTheDelayEndsAndDieWithoutCallbacks) {
  qe::GameObject* go = probe->gameObject();
  float value = 0;
  int completions = 0;
  qe::Tweens::To(go, [&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.1f)
      .SetDelay(0.5f)
      .SetEase(qe::Ease::Linear)
      .OnComplete([&] { ++completions; });
  h.Step(10);
  value = 8;  // moved by something else before the delay ended
  h.Step(21);
  EXPECT_GT(value, 8.0f);
  EXPECT_LT(value, 10.0f);
  h.Step(10);
  EXPECT_EQ(completions, 1);

  // Killed, or its target destroyed: no callback.
  qe::Tweens::To(go, [&] { return value; }, [&](float v) { value = v; }, 0, 1).OnComplete([&] { ++completions; });
  EXPECT_EQ(qe::Tweens::Kill(go), 1);
  qe::GameObject* a = h.Find("A");
  qe::Tweens::Rotate(a, 90, 1).OnComplete([&] { ++completions; });
  qe::Destroy(a);
  h.Step(90);
  EXPECT_EQ(completions, 1);
}

TEST_F(Fixture, LoopsRepeatYoyoAndIncrement) {
  qe::GameObject* go = probe->gameObject();
  float yoyo = 0, inc = 0;
  int done = 0;
  qe::Tweens::To(go, [&] { return yoyo; }, [&](float v) { yoyo = v; }, 1, 0.5f)
      .SetEase(qe::Ease::Linear)
      .SetLoops(2, qe::LoopType::Yoyo)
      .OnComplete([&] { ++done; });
  qe::Tweens::To(go, [&] { return inc; }, [&](float v) { inc = v; }, 1, 0.5f)
      .SetEase(qe::Ease::Linear)
      .SetLoops(3, qe::LoopType::Incremental);
  h.Step(31);
  EXPECT_NEAR(yoyo, 0.97f, 0.05f);
  h.Step(30);
  EXPECT_EQ(yoyo, 0.0f);
  EXPECT_EQ(done, 1);
  h.Step(40);
  EXPECT_EQ(inc, 3.0f);
}

TEST(Animator, EventsCallTheirMethodsAtTheirTimesAndStatesFollowTheParameter) {
  qe::Harness h(probes::Options());
  probes::Clear();
  ASSERT_TRUE(h.Load("Animated"));
  qe::GameObject* star = h.Find("Star");
  auto* probe = star->GetComponent<Probe>();
  auto* anim = star->GetComponent<qe::Animator>();
  ASSERT_TRUE(anim->hasController());
  EXPECT_EQ(anim->currentState(), "Show");
  EXPECT_EQ(probe->hits, 1);  // the event at 0 fired in the first frame
  h.Step(28);
  EXPECT_EQ(probe->number, 0);
  EXPECT_NEAR(star->Find("Visual")->transform.localPosition().x, 0.97f, 0.05f);
  h.Step(2);
  EXPECT_EQ(probe->number, 1);  // 0.5 s
  EXPECT_EQ(probe->scale, 1.0f);
  h.Step(30);
  EXPECT_EQ(probe->number, 2);  // the event at the clip's end
  EXPECT_EQ(anim->currentState(), "Idle");
  const int hits = probe->hits;
  h.Step(60);  // a looping half-second clip with an event in the middle: two laps
  EXPECT_EQ(probe->hits, hits + 2);

  // Setting "state" to the value it has changes nothing; another value enters that state.
  anim->SetInteger("state", 1);
  EXPECT_EQ(anim->currentState(), "Idle");
  anim->SetTrigger("Close");
  h.Step(1);
  EXPECT_EQ(anim->currentState(), "Hide");
  EXPECT_EQ(anim->GetInteger("state"), 2);
  // Its event turns the object off; turning it on again restarts the default state.
  h.Step(10);
  EXPECT_FALSE(star->activeSelf());
  star->SetActive(true);
  EXPECT_EQ(anim->currentState(), "Show");
  EXPECT_EQ(anim->GetInteger("state"), 0);
}

TEST(Animator, StandsStillAtTimeScaleZeroUnlessRealTime) {
  qe::Harness h(probes::Options());
  ASSERT_TRUE(h.Load("Animated"));
  auto* probe = h.Find("Star")->GetComponent<Probe>();
  auto* anim = h.Find("Star")->GetComponent<qe::Animator>();
  qe::Time::SetTimeScale(0);
  h.Step(40);
  EXPECT_EQ(probe->number, 0);
  anim->realtime = true;
  h.Step(40);
  EXPECT_EQ(probe->number, 1);
  qe::Time::SetTimeScale(1);
}

TEST(Random, NamedStreamsAreIndependentAndRepeatable) {
  auto draw = [](bool extraClick) {
    qe::Harness h(probes::Options());
    if (extraClick) qe::Random::Stream("click").Range(0, 2);
    std::vector<int> wheel;
    for (int i = 0; i < 5; ++i) wheel.push_back(qe::Random::Stream("wheel").Range(0, 1000));
    return wheel;
  };
  EXPECT_EQ(draw(false), draw(true));
  qe::RandomStream s(7);
  for (int i = 0; i < 1000; ++i) {
    const int v = s.Range(3, 6);
    EXPECT_GE(v, 3);
    EXPECT_LT(v, 6);
  }
  EXPECT_EQ(s.Range(5, 5), 5);
}

}  // namespace

TEST(Routines, AnEngineShutDownWithWaitingRoutinesFreesThem) {
  // LeakSanitizer (in the sanitizer run) reports the frames if they are not destroyed.
  int done = 0;
  {
    qe::Harness h(probes::Options());
    ASSERT_TRUE(h.Load("Lifecycle"));
    auto* p = h.Find("B")->GetComponent<Probe>();
    p->StartCoroutine(p->WaitGame(100.0, &done));
    p->StartCoroutine(p->Nested(&done));
    EXPECT_EQ(h.engine().liveRoutines(), 3u);
  }
  EXPECT_EQ(done, 0);
}
