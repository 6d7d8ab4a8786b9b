// The audio engine inside the frame loop: voices advance on real time and hold while paused.
#include <gtest/gtest.h>

#include "engine/app/Harness.h"
#include "engine/audio/AudioSystem.h"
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
  const int frames = int(length / h.engine().options().frameNanos) + 2;
  h.engine().SetPaused(true);
  h.Step(frames * 2);
  EXPECT_TRUE(audio.IsAlive(v));  // held, not finished
  h.engine().SetPaused(false);
  h.Step(frames);
  EXPECT_FALSE(audio.IsAlive(v));
  EXPECT_EQ(sys->recording()->CountPlays("tone_22050_mono"), 1);
}
