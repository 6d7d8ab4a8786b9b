// The audio engine over the recording backend: handles, timing in frames, mixer levels,
// missing clips. Headless, no device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio_support.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/core/Log.h"

namespace qe {
namespace {

using audiotest::kFrameNanos;
using Kind = AudioEvent::Kind;

// Joins the recorded events into one text, a line for each, so that a failed expectation can print
// the whole history behind it.
std::string Dump(const RecordingBackend& rec) {
  std::string out;
  for (const AudioEvent& e : rec.Events()) out += FormatAudioEvent(e) + "\n";
  return out;
}

// Gives each test a fresh clip folder, an engine over a 32-channel recording backend and a list of
// the log lines. Time moves only through Frames, so a test can name the exact frame in which a
// voice must end.
class AudioEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 0.2 s at 22050 Hz is 4410 frames: exactly 12 frames of 60 Hz playback (12 x 16.67 ms >= 200 ms).
    audiotest::WriteTone(dir_, "beep", 0.2, 440);
    audiotest::WriteTone(dir_, "boop", 0.5, 660);
    // The lengths differ on purpose: at 60 Hz "beep" fills 12 frames, "boop" 30 and "tune" 60, so
    // a test can let one end while another still sounds.
    audiotest::WriteTone(dir_, "tune", 1.0, 330);
    std::filesystem::create_directories(dir_.File("sub"));
    // Starts like a wave file but holds no usable chunks: the clip exists on disk, yet loading it
    // must fail.
    std::FILE* f = std::fopen(dir_.File("broken.wav").c_str(), "wb");
    std::fputs("RIFF....WAVEjunk", f);
    std::fclose(f);
    Open(32);
    // The sink goes in after Open, so logs_ holds what the test itself causes and not what the
    // first engine said while starting.
    Log::SetSink([this](LogLevel, std::string_view line) { logs_.emplace_back(line); });
    Log::SetEcho(false);
  }
  // The sink holds this fixture's address, so it must go before the members do. logs_ is destroyed
  // before audio_, and a line logged while the engine shuts down would otherwise land in a dead
  // vector.
  void TearDown() override {
    Log::SetSink(nullptr);
    Log::SetEcho(true);
  }
  // A test may call this again for another channel count or clean levels. The old engine and its
  // backend are then destroyed, so handles from before mean nothing to the new one; the clip files
  // and logs_ stay.
  void Open(int channels) {
    auto backend = std::make_unique<RecordingBackend>(channels);
    // Taken before the move, because the engine owns the backend from then on. The pointer is good
    // until the next Open or the end of the fixture.
    rec_ = backend.get();
    audio_ = std::make_unique<AudioEngine>(std::move(backend), dir_.path());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) audio_->Update(kFrameNanos);
  }
  int LogsContaining(const std::string& text) const {
    int n = 0;
    // Adds 1 for a line that contains the text, however often it occurs there, so the result
    // counts lines and not matches.
    for (const auto& line : logs_) n += line.find(text) != std::string::npos;
    return n;
  }

  audiotest::ScratchDir dir_;
  std::unique_ptr<AudioEngine> audio_;
  RecordingBackend* rec_ = nullptr;
  std::vector<std::string> logs_;
};

TEST_F(AudioEngineTest, VoiceIsRecordedAndEndsAfterItsClipLengthInFrames) {
  const VoiceHandle h = audio_->Play("beep", {.group = MixerGroup::FX2, .volume = 0.5f, .tag = "zebra"});
  ASSERT_TRUE(h);
  ASSERT_EQ(rec_->Events().size(), 1u);
  const AudioEvent& play = rec_->Events()[0];
  EXPECT_EQ(play.kind, Kind::Play);
  EXPECT_EQ(play.clip, "beep");
  EXPECT_EQ(play.group, MixerGroup::FX2);
  EXPECT_EQ(play.tag, "zebra");
  EXPECT_FLOAT_EQ(play.gain, 0.5f);
  EXPECT_FALSE(play.loop);
  EXPECT_EQ(audio_->ClipName(h), "beep");
  EXPECT_EQ(audio_->Tag(h), "zebra");

  // Started in frame 1; sounds through frames 2..12 and ends in frame 13.
  Frames(12);
  EXPECT_TRUE(audio_->IsPlaying(h)) << Dump(*rec_);
  Frames(1);
  EXPECT_FALSE(audio_->IsPlaying(h));
  EXPECT_FALSE(audio_->IsAlive(h));
  // A handle whose voice has ended gives an empty name, not that of the clip it last played.
  EXPECT_EQ(audio_->ClipName(h), "");
  const auto finish = rec_->EventsOf(Kind::Finish, "beep");
  ASSERT_EQ(finish.size(), 1u) << Dump(*rec_);
  EXPECT_EQ(finish[0].frame, 13);
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0);
}

TEST_F(AudioEngineTest, ExpiredHandleNeverReachesTheVoiceThatReusesItsChannel) {
  const VoiceHandle first = audio_->Play("beep");
  // Twelve frames of sound and the frame that notices the end, so the channel is free for the next
  // Play.
  Frames(13);
  ASSERT_FALSE(audio_->IsPlaying(first));
  const VoiceHandle second = audio_->Play("boop");
  // The rest of the test means something only if the channel really was reused, hence an assertion
  // that stops here.
  ASSERT_EQ(second.index, first.index);  // same channel...
  EXPECT_NE(second.generation, first.generation);  // ...new voice
  // Drops the events of both starts, so that whatever the stale handles cause below would be the
  // only thing in the list.
  rec_->ClearEvents();
  audio_->Stop(first);
  audio_->Pause(first);
  audio_->SetVolume(first, 0.1f);
  audio_->Stop(VoiceHandle{});
  EXPECT_TRUE(rec_->Events().empty()) << Dump(*rec_);
  EXPECT_TRUE(audio_->IsPlaying(second));
  EXPECT_FALSE(audio_->IsPlaying(VoiceHandle{}));
  EXPECT_FLOAT_EQ(audio_->Volume(second), 1.0f);
}

TEST_F(AudioEngineTest, PausedVoiceHoldsItsPlaceAndEndsLaterByTheHeldFrames) {
  const VoiceHandle h = audio_->Play("beep");  // frame 1; would end in frame 13
  Frames(5);
  audio_->Pause(h);  // during frame 6
  Frames(1);
  const int64_t heldAt = rec_->PositionNanos(static_cast<int>(h.index));
  // Five updates ran before the pause. The sixth came after it and must add nothing.
  EXPECT_EQ(heldAt, 5 * kFrameNanos);
  Frames(10);
  EXPECT_TRUE(audio_->IsPaused(h));
  EXPECT_FALSE(audio_->IsPlaying(h));
  EXPECT_EQ(rec_->PositionNanos(static_cast<int>(h.index)), heldAt);
  audio_->Resume(h);  // during frame 17: held for 11 frames
  audio_->Resume(h);  // a second resume changes nothing
  // With the five frames before the pause this makes 12 frames of sound, the full length of
  // "beep"; the next frame ends it.
  Frames(7);  // frames 17..23
  EXPECT_TRUE(audio_->IsPlaying(h));
  Frames(1);
  EXPECT_FALSE(audio_->IsAlive(h));
  const auto finish = rec_->EventsOf(Kind::Finish);
  ASSERT_EQ(finish.size(), 1u);
  EXPECT_EQ(finish[0].frame, 13 + 11) << Dump(*rec_);
  EXPECT_EQ(rec_->EventsOf(Kind::Pause).size(), 1u);
  EXPECT_EQ(rec_->EventsOf(Kind::Resume).size(), 1u);
}

TEST_F(AudioEngineTest, LoopingVoiceKeepsPlayingUntilStopped) {
  const VoiceHandle h = audio_->Play("beep", {.loop = true});
  Frames(100);  // eight times the clip
  EXPECT_TRUE(audio_->IsPlaying(h));
  EXPECT_TRUE(rec_->EventsOf(Kind::Finish).empty());
  // The position wraps with the loop: 100 frames are about 1.67 s, far beyond the 0.2 s clip if it
  // simply counted on.
  EXPECT_LT(rec_->PositionNanos(static_cast<int>(h.index)), audio_->ClipLengthNanos("beep"));
  audio_->Stop(h);
  EXPECT_FALSE(audio_->IsPlaying(h));
  EXPECT_EQ(rec_->EventsOf(Kind::Stop, "beep").size(), 1u);
}

TEST_F(AudioEngineTest, MissingOrBrokenClipIsReportedOncePlaysNothingAndStopsNothing) {
  // A sounding voice that the failed calls below must leave alone.
  const VoiceHandle keep = audio_->Play("beep", {.loop = true});
  for (const char* name : {"nothing", "broken", "", "../beep", "sub"}) {
    SCOPED_TRACE(name);
    // Asked twice, then looked up in two more ways, to show that repeated failures of one name add
    // no further log lines.
    EXPECT_FALSE(audio_->Play(name));
    EXPECT_FALSE(audio_->Play(name));
    EXPECT_FALSE(audio_->HasClip(name));
    EXPECT_EQ(audio_->ClipLengthNanos(name), 0);
  }
  EXPECT_TRUE(audio_->ClipExists("broken"));  // a file, though not a sound
  EXPECT_TRUE(audio_->ClipExists("tune"));
  EXPECT_FALSE(audio_->ClipExists("nothing"));
  EXPECT_EQ(LogsContaining("\"nothing\""), 1);
  EXPECT_EQ(LogsContaining("broken.wav"), 1);
  // One line for each of the five bad names; the ClipExists calls above add none.
  EXPECT_EQ(logs_.size(), 5u);
  EXPECT_EQ(rec_->CountPlays(""), 1);  // only the "beep" loop
  EXPECT_TRUE(audio_->IsPlaying(keep));
}

TEST_F(AudioEngineTest, MusicPlaysOnceOrLoopsAndAMissingTrackStopsTheCurrentOne) {
  ASSERT_TRUE(audio_->PlayMusic("tune", /*loop=*/false, 0.5f));
  EXPECT_EQ(audio_->MusicName(), "tune");
  Frames(60);  // 1 s of music ends in frame 61
  EXPECT_TRUE(audio_->IsMusicPlaying());
  Frames(1);
  EXPECT_FALSE(audio_->IsMusicPlaying());
  EXPECT_EQ(audio_->MusicName(), "");

  ASSERT_TRUE(audio_->PlayMusic("tune", /*loop=*/true, 1.0f));
  audio_->PauseMusic();
  Frames(200);
  EXPECT_TRUE(audio_->IsMusicPaused());
  audio_->ResumeMusic();
  // 200 frames are over three times the track, so it can still be playing only because it loops.
  Frames(200);
  EXPECT_TRUE(audio_->IsMusicPlaying());

  // Unlike a failed Play, which leaves other voices alone, a failed PlayMusic ends the current
  // track.
  EXPECT_FALSE(audio_->PlayMusic("nothing"));
  EXPECT_FALSE(audio_->IsMusicPlaying());
  const auto stops = rec_->EventsOf(Kind::Stop, "tune");
  // The first run of "tune" reached its own end and counts as no stop; this one comes from the
  // missing track.
  ASSERT_EQ(stops.size(), 1u) << Dump(*rec_);
  EXPECT_EQ(stops[0].channel, AudioEvent::kMusic);
  EXPECT_EQ(LogsContaining("\"nothing\""), 1);
}

// Gain is 10^(dB/20), so -20 dB gives 0.1, with a cut to zero at -80 dB and below. Just above the
// cut, -79.99 dB still gives about 0.0001. NaN counts as silence.
TEST(AudioMixerLevels, DecibelsToGain) {
  struct Case {
    float dB, gain;
  };
  for (const Case& c : {Case{0, 1}, Case{-6.0206f, 0.5f}, Case{-10, 0.316228f}, Case{-20, 0.1f}, Case{6.0206f, 2},
                        Case{-79.99f, 1.00115e-4f}, Case{-80, 0}, Case{-80.01f, 0}, Case{-1000, 0},
                        Case{std::nanf(""), 0}}) {
    SCOPED_TRACE(c.dB);
    // The tolerance is relative to the expected gain, as a fixed one wide enough for 2 would hide
    // errors near 0.0001.
    EXPECT_NEAR(DbToGain(c.dB), c.gain, c.gain * 1e-4f);
    if (c.gain == 0) {
      EXPECT_EQ(DbToGain(c.dB), 0.0f);  // exactly silent, not merely small
    }
  }
  // Membership passes through parents, as FX1 is under Master by way of SFX, and runs one way: SFX
  // is not under FX2.
  EXPECT_TRUE(AudioMixer::IsUnder(MixerGroup::FXUI, MixerGroup::SFX));
  EXPECT_TRUE(AudioMixer::IsUnder(MixerGroup::FX1, MixerGroup::Master));
  EXPECT_FALSE(AudioMixer::IsUnder(MixerGroup::Music, MixerGroup::SFX));
  EXPECT_FALSE(AudioMixer::IsUnder(MixerGroup::SFX, MixerGroup::FX2));
}

// One row of the gain table: a voice's group and volume, the mixer levels in dB set after it
// starts, and the linear gain expected from them.
struct GainCase {
  const char* what;
  MixerGroup group;
  float volume;
  std::vector<std::pair<const char*, float>> levels;
  float gain;
};

TEST_F(AudioEngineTest, EffectiveGainIsVolumeTimesTheGroupChain) {
  const float minus10 = std::pow(10.0f, -0.5f);
  const std::vector<GainCase> cases = {
      {"untouched", MixerGroup::FX1, 1.0f, {}, 1.0f},
      {"voice volume", MixerGroup::FXUI, 0.5f, {}, 0.5f},
      {"sfx -10 dB", MixerGroup::FX2, 1.0f, {{"VolumeSFX", -10}}, minus10},
      {"sfx and master", MixerGroup::FX1, 0.5f, {{"VolumeSFX", -6.0206f}, {"MasterVolume", -6.0206f}}, 0.125f},
      {"music level spares effects", MixerGroup::FX1, 1.0f, {{"VolumeMusic", -80}}, 1.0f},
      {"sfx level spares music group", MixerGroup::Music, 1.0f, {{"VolumeSFX", -80}}, 1.0f},
      {"-80 dB is exactly silent", MixerGroup::FXUI, 1.0f, {{"VolumeSFX", -80}}, 0.0f},
      {"below -80 dB too", MixerGroup::FX1, 1.0f, {{"MasterVolume", -200}}, 0.0f},
      {"volume clamps", MixerGroup::FX1, 3.0f, {}, 1.0f},
  };
  for (const GainCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each row, so the levels of the row before do not carry over.
    Open(32);
    const VoiceHandle h = audio_->Play("beep", {.group = c.group, .volume = c.volume});
    // Set while the voice already sounds: the change has to reach a running voice, not just later
    // ones.
    for (const auto& [parameter, dB] : c.levels) ASSERT_TRUE(audio_->SetFloat(parameter, dB));
    EXPECT_NEAR(audio_->EffectiveGain(h), c.gain, 1e-5f);
    EXPECT_NEAR(rec_->Gain(static_cast<int>(h.index)), c.gain, 1e-5f);  // what the device was told
    // -200 dB by the plain formula would be 1e-10 and pass the tolerance above, so silence is also
    // compared exactly.
    if (c.gain == 0.0f) {
      EXPECT_EQ(rec_->Gain(static_cast<int>(h.index)), 0.0f);
    }
    // The same gain reaches a voice started after the change.
    const VoiceHandle later = audio_->Play("beep", {.group = c.group, .volume = c.volume});
    EXPECT_NEAR(rec_->Events().back().gain, c.gain, 1e-5f);
    EXPECT_NEAR(audio_->EffectiveGain(later), c.gain, 1e-5f);
  }
}

TEST_F(AudioEngineTest, ExposedLevelsReadBackAndAreLogged) {
  // Starts at a value other than the expected 0, so that a GetFloat that wrote nothing would show.
  float dB = 1;
  ASSERT_TRUE(audio_->GetFloat("VolumeMusic", dB));
  EXPECT_EQ(dB, 0.0f);
  ASSERT_TRUE(audio_->PlayMusic("tune", true, 1.0f));
  EXPECT_TRUE(audio_->SetFloat("VolumeMusic", -10));
  EXPECT_NEAR(audio_->MusicGain(), std::pow(10.0f, -0.5f), 1e-6f);
  EXPECT_NEAR(rec_->Gain(AudioEvent::kMusic), std::pow(10.0f, -0.5f), 1e-6f);
  EXPECT_TRUE(audio_->SetFloat("MasterVolume", -120));
  ASSERT_TRUE(audio_->GetFloat("MasterVolume", dB));
  EXPECT_EQ(dB, -80.0f);  // kept clamped
  EXPECT_EQ(rec_->Gain(AudioEvent::kMusic), 0.0f);
  EXPECT_FALSE(audio_->SetFloat("MasterVolume", std::nanf("")));
  EXPECT_FALSE(audio_->SetFloat("Volume", 0));
  EXPECT_FALSE(audio_->SetFloat("Volume", 0));
  EXPECT_FALSE(audio_->GetFloat("Volume", dB));
  // Two writes and one read of the unknown name share a single log line.
  EXPECT_EQ(LogsContaining("\"Volume\""), 1);
  const auto levels = rec_->EventsOf(Kind::Level);
  // The refused calls leave no level event, and the master event below carries the clamped -80,
  // not the -120 asked for.
  ASSERT_EQ(levels.size(), 2u) << Dump(*rec_);
  EXPECT_EQ(levels[0].parameter, "VolumeMusic");
  EXPECT_EQ(levels[0].dB, -10.0f);
  EXPECT_EQ(levels[1].parameter, "MasterVolume");
  EXPECT_EQ(levels[1].dB, -80.0f);
}

TEST_F(AudioEngineTest, StopByGroupTagOrAll) {
  const VoiceHandle fx1 = audio_->Play("beep", {.group = MixerGroup::FX1, .loop = true, .tag = "snoring"});
  const VoiceHandle fx2 = audio_->Play("beep", {.group = MixerGroup::FX2, .loop = true, .tag = "snoring"});
  const VoiceHandle ui = audio_->Play("beep", {.group = MixerGroup::FXUI, .loop = true, .tag = "sound"});
  // An ordinary voice routed to the Music group, not the music track, so StopAll must end it while
  // the track plays on.
  const VoiceHandle inMusic = audio_->Play("beep", {.group = MixerGroup::Music, .loop = true});
  ASSERT_TRUE(audio_->PlayMusic("tune"));

  audio_->StopTag("snoring");
  EXPECT_FALSE(audio_->IsAlive(fx1));
  EXPECT_FALSE(audio_->IsAlive(fx2));
  EXPECT_TRUE(audio_->IsPlaying(ui));

  // StopTag has already ended the first FX1 voice, so StopGroup needs a new one to prove that it
  // reaches that group.
  const VoiceHandle fx1b = audio_->Play("beep", {.group = MixerGroup::FX1, .loop = true});
  audio_->StopGroup(MixerGroup::SFX);  // the three effect groups hang under it
  EXPECT_FALSE(audio_->IsAlive(ui));
  EXPECT_FALSE(audio_->IsAlive(fx1b));
  EXPECT_TRUE(audio_->IsPlaying(inMusic));

  audio_->StopAll();
  EXPECT_FALSE(audio_->IsAlive(inMusic));
  EXPECT_EQ(audio_->ActiveVoiceCount(), 0);
  EXPECT_TRUE(audio_->IsMusicPlaying());  // music has its own stop
}

TEST_F(AudioEngineTest, DeviceHoldFreezesEverythingAndKeepsOwnPauses) {
  const VoiceHandle free = audio_->Play("beep");
  const VoiceHandle held = audio_->Play("boop");
  ASSERT_TRUE(audio_->PlayMusic("tune", false));
  Frames(3);
  // Paused by its own handle before the hold, so ResumeAll must not wake it.
  audio_->Pause(held);
  audio_->PauseAll();
  const VoiceHandle startedWhileHeld = audio_->Play("beep");
  // Longer than any of the three clips, so a sound that moved on during the hold would have ended
  // by now.
  Frames(100);
  // Still sounding as far as their owners know, but nothing moved on.
  EXPECT_TRUE(audio_->IsPlaying(free));
  EXPECT_TRUE(audio_->IsPlaying(startedWhileHeld));
  EXPECT_TRUE(audio_->IsMusicPlaying());
  EXPECT_TRUE(rec_->IsPaused(static_cast<int>(free.index)));
  EXPECT_TRUE(rec_->IsPaused(AudioEvent::kMusic));
  EXPECT_EQ(rec_->PositionNanos(static_cast<int>(free.index)), 3 * kFrameNanos);
  audio_->ResumeAll();
  EXPECT_FALSE(rec_->IsPaused(static_cast<int>(free.index)));
  EXPECT_TRUE(audio_->IsPaused(held));
  EXPECT_TRUE(rec_->IsPaused(static_cast<int>(held.index)));
  // The voice started during the hold has its whole length to play and ends in the 13th frame; the
  // other had 3 frames behind it and ends sooner.
  Frames(13);
  EXPECT_FALSE(audio_->IsAlive(free));
  EXPECT_FALSE(audio_->IsAlive(startedWhileHeld));
  EXPECT_TRUE(audio_->IsPaused(held));
}

TEST_F(AudioEngineTest, FullPoolCutsTheOldestOneShotNeverALoop) {
  Open(3);
  const VoiceHandle loop = audio_->Play("beep", {.loop = true});
  const VoiceHandle old = audio_->Play("boop");
  const VoiceHandle young = audio_->Play("boop");
  // The pool is full. The loop has sounded longest but is spared, so the earlier "boop" gives up
  // its channel. No frame has passed since the starts, so frame numbers could not tell which is
  // older.
  const VoiceHandle newest = audio_->Play("beep");
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest.index, old.index);
  EXPECT_FALSE(audio_->IsAlive(old));
  EXPECT_TRUE(audio_->IsPlaying(loop));
  EXPECT_TRUE(audio_->IsPlaying(young));
  EXPECT_EQ(LogsContaining("channels busy"), 1);

  Open(2);
  audio_->Play("beep", {.loop = true});
  audio_->Play("beep", {.loop = true});
  // With loops on both channels there is nothing to cut, so the new sound is refused and the loops
  // stay.
  EXPECT_FALSE(audio_->Play("boop"));
  EXPECT_EQ(audio_->ActiveVoiceCount(), 2);
}

TEST_F(AudioEngineTest, SilentDefaultEngineTakesEveryCall) {
  // With no engine bound, Get gives a stand-by engine that accepts calls and plays nothing, so
  // callers need no null check.
  AudioEngine& silent = Audio::Get();
  EXPECT_FALSE(silent.Play("beep"));
  EXPECT_FALSE(silent.PlayMusic("tune"));
  silent.Update(kFrameNanos);
  Audio::Bind(audio_.get());
  EXPECT_EQ(&Audio::Get(), audio_.get());
  EXPECT_TRUE(Audio::Get().Play("beep"));
  // The binding is global and outlives the test, so it must be undone before the fixture destroys
  // audio_.
  Audio::Bind(nullptr);
  EXPECT_EQ(&Audio::Get(), &silent);
}

TEST_F(AudioEngineTest, ListsTheClipFolder) {
  // Names come sorted and without extension. "broken" is listed because its file exists, whether
  // or not it loads; the folder "sub" is left out.
  EXPECT_EQ(audio_->ListClips(), (std::vector<std::string>{"beep", "boop", "broken", "tune"}));
}

}  // namespace
}  // namespace qe
