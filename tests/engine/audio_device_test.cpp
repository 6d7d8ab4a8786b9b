// The real SDL_mixer backend, measured: SDL's disk audio driver writes every mixed sample to
// a file, and the tests read levels, pauses and loops back from it. The audio thread runs
// on its own clock here, so the tests wait on what the file shows, never on fixed sleeps,
// and check only what does not depend on when the waits end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_support.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlMixerBackend.h"

namespace qe {
namespace {

using audiotest::kFrameNanos;

constexpr int kRate = 22050;  // device rate = clip rate: the written samples are the clip's own

struct Segment {
  size_t begin, end;  // [begin, end) from first to last non-zero sample
  size_t size() const { return end - begin; }
};

// Runs of sound separated by at least `gap` zero samples. A sine touches zero for a sample
// at a time, so short gaps are part of the tone.
std::vector<Segment> Segments(const std::vector<int16_t>& s, size_t gap = 200) {
  std::vector<Segment> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) continue;
    if (out.empty() || i - out.back().end >= gap) out.push_back({i, i + 1});
    else out.back().end = i + 1;
  }
  return out;
}

double Rms(const std::vector<int16_t>& s, const Segment& seg) {
  double sum = 0;
  for (size_t i = seg.begin; i < seg.end; ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(seg.size()));
}

class DiskAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? value : "", value != nullptr});
    }
    audiotest::WriteTone(dir_, "tone", 0.25, 440);
    audiotest::WriteTone(dir_, "long", 3.0, 440);
  }
  void TearDown() override {
    audio_.reset();
    for (const auto& [name, value, set] : saved_) {
      if (set) setenv(name.c_str(), value.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  // delayMs: pause of the disk driver between 512-frame buffers (23 ms of sound each).
  void Open(int delayMs) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", dir_.File("out.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
    auto device = SdlMixerBackend::Open({.frequency = kRate, .outputChannels = 2, .chunkSamples = 512, .channels = 8});
    ASSERT_TRUE(device) << SDL_GetError();
    ASSERT_EQ(device->Frequency(), kRate);
    audio_ = std::make_unique<AudioEngine>(std::move(device), dir_.path());
  }
  // Frames the driver has written so far.
  int64_t Written() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(dir_.File("out.raw"), ec);
    return ec ? 0 : static_cast<int64_t>(bytes / 4);
  }
  // Runs frames until `done` holds (false after a generous wall-clock limit).
  bool Pump(const std::function<bool()>& done) {
    for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < 15000;) {
      audio_->Update(kFrameNanos);
      if (done()) return true;
      SDL_Delay(1);
    }
    return false;
  }
  bool WaitWritten(double seconds) {
    const int64_t until = Written() + static_cast<int64_t>(seconds * kRate);
    return Pump([&] { return Written() >= until; });
  }
  // Closes the device and returns the left channel of everything written.
  std::vector<int16_t> Close() {
    audio_.reset();
    std::ifstream in(dir_.File("out.raw"), std::ios::binary);
    std::vector<int16_t> left;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    return left;
  }

  audiotest::ScratchDir dir_;
  std::unique_ptr<AudioEngine> audio_;
  struct Saved {
    std::string name, value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(DiskAudioTest, LevelsScaleTheWrittenSamples) {
  Open(2);
  const int64_t clipFrames = 5513;  // 0.25 s at 22050 Hz
  struct Case {
    const char* what;
    bool music;
    float volume;
    std::vector<std::pair<const char*, float>> levels;
    double gain;  // relative to the first case; 0: nothing may be written
  };
  const double minus10 = std::pow(10.0, -0.5);
  const std::vector<Case> cases = {
      {"reference at 0 dB", false, 1.0f, {}, 1.0},
      {"effects at -80 dB", false, 1.0f, {{"VolumeSFX", -80}}, 0.0},
      {"effects at -10 dB", false, 1.0f, {{"VolumeSFX", -10}}, minus10},
      {"master at -6 dB", false, 1.0f, {{"MasterVolume", -6.0206f}}, 0.5},
      {"half volume under -6 dB", false, 0.5f, {{"VolumeSFX", -6.0206f}}, 0.25},
      {"music at 0 dB", true, 1.0f, {}, 1.0},
      {"music at -10 dB", true, 1.0f, {{"VolumeMusic", -10}}, minus10},
      {"music under master -90 dB", true, 1.0f, {{"MasterVolume", -90}}, 0.0},
  };
  VoiceHandle previous;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* p : {"MasterVolume", "VolumeMusic", "VolumeSFX"}) audio_->SetFloat(p, 0);
    for (const auto& [parameter, dB] : c.levels) audio_->SetFloat(parameter, dB);
    if (c.music) {
      ASSERT_TRUE(audio_->PlayMusic("tone", /*loop=*/false, c.volume));
      ASSERT_TRUE(Pump([&] { return !audio_->IsMusicPlaying(); }));
    } else {
      const VoiceHandle h = audio_->Play("tone", MixerGroup::FX1, c.volume);
      ASSERT_TRUE(audio_->IsPlaying(h));
      EXPECT_FALSE(audio_->IsPlaying(previous));  // same channel, new voice
      ASSERT_TRUE(Pump([&] { return !audio_->IsPlaying(h); }));
      previous = h;
    }
    ASSERT_TRUE(WaitWritten(0.2));  // a clear gap before the next case
  }
  const std::vector<int16_t> out = Close();
  const std::vector<Segment> segments = Segments(out);
  std::vector<const Case*> loud;
  for (const Case& c : cases)
    if (c.gain > 0) loud.push_back(&c);
  ASSERT_EQ(segments.size(), loud.size());
  const double reference = Rms(out, segments[0]);
  EXPECT_NEAR(reference, 0.5 * 32767 / std::sqrt(2.0), 50);
  for (size_t i = 0; i < loud.size(); ++i) {
    SCOPED_TRACE(loud[i]->what);
    // A finished voice played its whole clip: it did not end early.
    EXPECT_NEAR(double(segments[i].size()), double(clipFrames), 2);
    // The device has 128 volume steps: -10 dB is 40/128 = 0.3125 there.
    EXPECT_NEAR(Rms(out, segments[i]) / reference, loud[i]->gain, 0.01);
  }
}

TEST_F(DiskAudioTest, PausedVoiceResumesWhereItStopped) {
  Open(4);
  const VoiceHandle h = audio_->Play("long");
  ASSERT_TRUE(WaitWritten(0.4));
  audio_->Pause(h);
  ASSERT_TRUE(WaitWritten(0.4));
  EXPECT_TRUE(audio_->IsPaused(h));
  audio_->Resume(h);
  ASSERT_TRUE(Pump([&] { return !audio_->IsAlive(h); }));
  ASSERT_TRUE(WaitWritten(0.1));
  const std::vector<int16_t> out = Close();

  const std::vector<Segment> segments = Segments(out);
  ASSERT_EQ(segments.size(), 2u) << "the pause left no gap";
  // Nothing repeated, nothing lost: the two parts add up to the clip.
  EXPECT_NEAR(double(segments[0].size() + segments[1].size()), 3.0 * kRate, 3);
  // The second part continues the sine: a pure tone obeys s[n+1] = 2cos(w) s[n] - s[n-1].
  std::vector<double> joined;
  for (size_t i = segments[0].end - 2; i < segments[0].end; ++i) joined.push_back(out[i]);
  for (size_t i = segments[1].begin; i < segments[1].begin + 2; ++i) joined.push_back(out[i]);
  const double k = 2 * std::cos(6.283185307179586 * 440 / kRate);
  EXPECT_NEAR(joined[2], k * joined[1] - joined[0], 8);
  EXPECT_NEAR(joined[3], k * joined[2] - joined[1], 8);
}

TEST_F(DiskAudioTest, LoopedVoiceKeepsPlayingAndStops) {
  Open(2);
  const VoiceHandle h = audio_->Play("tone", {.loop = true});
  ASSERT_TRUE(WaitWritten(1.2));  // almost five times the clip
  EXPECT_TRUE(audio_->IsPlaying(h));
  audio_->Stop(h);
  EXPECT_FALSE(audio_->IsPlaying(h));
  ASSERT_TRUE(WaitWritten(0.2));
  EXPECT_FALSE(audio_->IsPlaying(h));
  const std::vector<int16_t> out = Close();
  const std::vector<Segment> segments = Segments(out);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_GE(segments[0].size(), 4u * 5513u);
}

}  // namespace
}  // namespace qe
