// The audio engine inside the frame loop: voices advance on real time and hold while paused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/DeferredBackend.h"
#include "engine/audio/RecordingBackend.h"

TEST(AudioSystem, VoicesAdvanceWithFramesAndHoldWhileTheAppIsPaused) {
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_FIXTURES;  // clips under fixtures/audio
  o.installers.push_back([](qe::Engine& e) { qe::InstallAudio(e, true); });
  qe::Harness h(o);
  auto* sys = h.engine().GetSystem<qe::AudioSystem>();
  ASSERT_NE(sys, nullptr);
  ASSERT_NE(sys->recording(), nullptr);
  qe::AudioEngine& audio = qe::Audio::Get();
  EXPECT_EQ(&audio, &sys->audio());
  const qe::VoiceHandle v = audio.Play("tone_22050_mono", {});
  ASSERT_TRUE(v);
  const int64_t length = audio.ClipLengthNanos("tone_22050_mono");
  // Division rounds down, so one extra frame covers the remainder and one more is margin. The clip
  // lasts 0.5 s: with frames of 16,666,667 ns that is 29 + 2 = 31 steps.
  const int frames = int(length / h.engine().options().frameNanos) + 2;
  h.engine().SetPaused(true);
  // Twice the clip's length, so a voice that kept advancing during the pause would have ended by
  // now.
  h.Step(frames * 2);
  EXPECT_TRUE(audio.IsAlive(v));  // held, not finished
  h.engine().SetPaused(false);
  h.Step(frames);
  EXPECT_FALSE(audio.IsAlive(v));
  // Still one play: leaving the pause continues the held voice and does not start the clip again.
  EXPECT_EQ(sys->recording()->CountPlays("tone_22050_mono"), 1);
}

// ---- The device opened after the first frame

namespace {

// Records how a DeferredBackend uses its opener. The lambda captures this, so an Opening must be
// declared before the backend that holds its opener and so outlive it.
struct Opening {
  std::atomic<int> opened{0};
  // Plain fields written by whichever thread runs the opener; the tests read them only once the
  // backend has its device.
  std::thread::id on;
  // Not owned: the backend receives the unique_ptr, and this stays valid only as long as it keeps
  // the device. Null when the opener gives none.
  qe::RecordingBackend* device = nullptr;
  qe::DeferredBackend::Opener opener(bool give = true) {
    return [this, give]() -> std::unique_ptr<qe::AudioBackend> {
      ++opened;
      on = std::this_thread::get_id();
      if (!give) return nullptr;
      auto d = std::make_unique<qe::RecordingBackend>(4);
      device = d.get();
      return d;
    };
  }
};

// The clip name is fixed to "tone" whatever file was loaded, and CountPlays looks plays up under
// that name.
qe::ChannelStart Start(int channel, qe::ClipId clip) {
  qe::ChannelStart s;
  s.channel = channel;
  s.clip = clip;
  s.clipName = "tone";
  return s;
}

}  // namespace

TEST(DeferredDevice, OpensOnAWorkerOnlyWhenBegunAndCallsBeforeFindNothingPlaying) {
  Opening o;
  qe::DeferredBackend d(4, o.opener());
  // Answered from the constructor's count, since no device exists yet.
  EXPECT_EQ(d.ChannelCount(), 4);
  d.Update(1'000'000);
  d.Stop(0);
  d.SetGain(1, 0.5f);
  d.StopMusic();
  EXPECT_FALSE(d.IsBusy(0));
  EXPECT_FALSE(d.IsMusicBusy());
  EXPECT_EQ(o.opened, 0) << "nothing above needs the device";

  d.Begin();
  // A repeated Begin must not open a second device; the count of 1 below checks it.
  d.Begin();
  // Bounded, so a worker that never delivers fails the assertion below instead of hanging the
  // test.
  for (int i = 0; i < 2000 && !d.taken(); ++i) {
    d.Update(1'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(d.taken());
  EXPECT_EQ(o.opened, 1);
  EXPECT_NE(o.on, std::this_thread::get_id());
  const qe::ClipId clip = d.LoadClip(std::string(QUILLORY_FIXTURES) + "/audio/tone_22050_mono.ogg");
  ASSERT_NE(clip, qe::kNoClip);
  EXPECT_TRUE(d.Play(Start(2, clip)));
  EXPECT_TRUE(d.IsBusy(2));
  EXPECT_EQ(o.device->CountPlays("tone"), 1);
}

TEST(DeferredDevice, ACallThatNeedsTheDeviceFirstOpensItThereAndThen) {
  Opening o;
  qe::DeferredBackend d(4, o.opener());
  // No Begin came before: the load itself has to open the device, which is already taken when the
  // call returns.
  const qe::ClipId clip = d.LoadClip(std::string(QUILLORY_FIXTURES) + "/audio/tone_22050_mono.ogg");
  EXPECT_TRUE(d.taken());
  EXPECT_NE(clip, qe::kNoClip);
  EXPECT_GT(d.ClipLengthNanos(clip), 0);
  d.Begin();  // too late to matter: opened once
  EXPECT_EQ(o.opened, 1);
}

TEST(DeferredDevice, NoDeviceFromTheOpenerRunsSilentAndAChannelBeyondItsPoolIsRefused) {
  Opening none;
  qe::DeferredBackend silent(4, none.opener(false));
  const qe::ClipId tone = silent.LoadClip(std::string(QUILLORY_FIXTURES) + "/audio/tone_22050_mono.ogg");
  ASSERT_NE(tone, qe::kNoClip);
  ASSERT_TRUE(silent.Play(Start(1, tone)));
  EXPECT_TRUE(silent.IsBusy(1)) << "silence still keeps time";
  // Steps of 16 ms past the clip's end: for 500 ms, t runs from 0 to 496, which is 32 updates or
  // 512 ms.
  for (int64_t t = 0; t <= silent.ClipLengthNanos(tone); t += 16'000'000) silent.Update(16'000'000);
  silent.Update(16'000'000);
  EXPECT_FALSE(silent.IsBusy(1));

  Opening small;
  qe::DeferredBackend d(8, small.opener());  // promises 8, the device has 4
  d.Begin();
  const qe::ClipId clip = d.LoadClip(std::string(QUILLORY_FIXTURES) + "/audio/tone_22050_mono.ogg");
  // Channel 6 is within the promised 8 but outside the device's 0 to 3, so the start reports
  // failure and the later gain change must do no harm.
  EXPECT_FALSE(d.Play(Start(6, clip)));
  EXPECT_FALSE(d.IsBusy(6));
  d.SetGain(6, 0.2f);
  // The last channel the device really has still plays after the refusal.
  EXPECT_TRUE(d.Play(Start(3, clip)));
}

TEST(DeferredDevice, TheGamesDeviceOpensAfterTheFirstFrame) {
  // Set before the harness exists, because SDL reads the driver name when the audio device opens;
  // the dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  qe::HarnessOptions o;
  o.assetsDir = QUILLORY_FIXTURES;
  o.installers.push_back([](qe::Engine& e) { qe::InstallAudio(e, false); });
  qe::Harness h(o);
  auto* sys = h.engine().GetSystem<qe::AudioSystem>();
  ASSERT_NE(sys, nullptr);
  ASSERT_NE(sys->deferred(), nullptr);
  h.Step(1);
  EXPECT_FALSE(sys->deferred()->taken()) << "opened before the first frame was out";
  h.Step(1);
  for (int i = 0; i < 2000 && !sys->deferred()->taken(); ++i) {
    h.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(sys->deferred()->taken());
  const qe::VoiceHandle v = qe::Audio::Get().Play("tone_22050_mono", {});
  EXPECT_TRUE(v);
  EXPECT_TRUE(qe::Audio::Get().IsAlive(v));
  unsetenv("SDL_AUDIODRIVER");
}
