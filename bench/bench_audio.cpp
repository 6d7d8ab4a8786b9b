// Per-frame cost of the audio engine: starting voices, the once-a-frame poll with a full pool,
// and a mixer level change that re-gains every voice.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/audio/SdlMixerBackend.h"
#include "engine/audio/WavWriter.h"

namespace {

constexpr int64_t kFrame = 16'666'667;

// Clips in a temp folder for the whole run, removed at exit.
struct TempClips {
  // The process id keeps two runs at the same time from sharing a folder and deleting each other's
  // clips.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quillory-bench-audio-" + std::to_string(::getpid()));
  TempClips() {
    std::filesystem::create_directories(dir);
    qe::WriteToneWav((dir / "tone.wav").string(), qe::Tone{});
  }
  // The error code form is used because an exception leaving a destructor would end the program.
  ~TempClips() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};
// The first call creates the folder and its tone; later calls return the same string, valid until
// exit.
const std::string& ClipFolder() {
  static const TempClips clips;
  static const std::string folder = clips.dir.string();
  return folder;
}

std::unique_ptr<qe::AudioEngine> Recording() {
  auto rec = std::make_unique<qe::RecordingBackend>(32);
  rec->SetRecording(false);
  return std::make_unique<qe::AudioEngine>(std::move(rec), ClipFolder());
}

void BM_PlayAndStop(benchmark::State& state) {
  auto audio = Recording();
  // Loaded ahead of the loop, so the first timed Play does not pay for reading the clip.
  audio->Preload("tone");
  for (auto _ : state) {
    const qe::VoiceHandle h = audio->Play("tone", {.group = qe::MixerGroup::FX1, .volume = 0.5f, .tag = "sound"});
    audio->Stop(h);
  }
}
BENCHMARK(BM_PlayAndStop);

// Argument 0 runs on the recording backend, 1 on SDL_mixer with a driver that needs no sound
// hardware.
void BM_UpdateFullPool(benchmark::State& state) {
  std::unique_ptr<qe::AudioEngine> audio;
  if (state.range(0) == 0) {
    audio = Recording();
  } else {
    // SDL reads this variable when it opens the audio, so it has to be set before Open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = qe::SdlMixerBackend::Open();
    if (!device) {
      state.SkipWithError("no dummy audio device");
      return;
    }
    audio = std::make_unique<qe::AudioEngine>(std::move(device), ClipFolder());
  }
  // 32 matches the pool size given in Recording(), and looping keeps the voices from ending while
  // Update is timed.
  for (int i = 0; i < 32; ++i) audio->Play("tone", {.loop = true});
  for (auto _ : state) audio->Update(kFrame);
  state.SetLabel(state.range(0) == 0 ? "recording" : "sdl_mixer dummy");
}
BENCHMARK(BM_UpdateFullPool)->Arg(0)->Arg(1);

void BM_LevelChangeFullPool(benchmark::State& state) {
  auto audio = Recording();
  for (int i = 0; i < 32; ++i) audio->Play("tone", {.loop = true});
  float dB = 0;
  for (auto _ : state) {
    // Swings between -10 and 0, so every call brings a level different from the last.
    dB = dB == 0 ? -10.0f : 0.0f;
    audio->SetFloat("VolumeSFX", dB);
  }
}
BENCHMARK(BM_LevelChangeFullPool);

}  // namespace

BENCHMARK_MAIN();
