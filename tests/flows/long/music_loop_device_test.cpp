// A shipped music loop played round its loop point on the real SDL_mixer device, written out by
// SDL's disk audio driver: what comes out after the end is the loop's start again, sample for
// sample, so the stream neither gaps nor clicks where it wraps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/SdlMixerBackend.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;

std::vector<int16_t> ReadRaw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> s;
  int16_t v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) s.push_back(v);
  return s;
}

size_t FirstNonZero(const int16_t* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] != 0) return i;
  return n;
}

TEST(MusicLoopDevice, TheStreamWrapsFromTheLastSampleToTheFirst) {
  std::string tmpl = (fs::temp_directory_path() / "quillory-loop-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl, raw = dir / "out.raw";
  // The shortest loop, to reach its end soonest; the disk driver runs as fast as it can.
  const std::string clip = "musicIsland";
  // The driver is chosen through the environment; put it back for the tests after this one.
  struct Env {
    std::string name, value;
    bool set;
  };
  std::vector<Env> saved;
  for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? v : "", v != nullptr});
  }
  struct Restore {
    std::vector<Env>& saved;
    ~Restore() {
      for (const Env& e : saved)
        if (e.set) setenv(e.name.c_str(), e.value.c_str(), 1);
        else unsetenv(e.name.c_str());
    }
  } restore{saved};
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::vector<int16_t> source;  // the clip as the device decodes it (16-bit stereo)
  {
    auto device = qe::SdlMixerBackend::Open({.frequency = kRate, .outputChannels = 2, .chunkSamples = 1024});
    ASSERT_TRUE(device) << SDL_GetError();
    const std::string path = (fs::path(QUILLORY_ASSETS) / "audio" / (clip + ".ogg")).string();
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const int16_t* p = reinterpret_cast<const int16_t*>(chunk->abuf);
    source.assign(p, p + chunk->alen / 2);
    Mix_FreeChunk(chunk);
    qe::AudioEngine audio(std::move(device), (fs::path(QUILLORY_ASSETS) / "audio").string());
    ASSERT_TRUE(audio.PlayMusic(clip, /*loop=*/true, 1.0f));
    // Until a second past the loop point has been written.
    const size_t want = (source.size() + 2 * kRate * 2) * sizeof(int16_t);
    for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < 60000;) {
      audio.Update(16'666'667);
      std::error_code ec;
      if (fs::file_size(raw, ec) > want) break;
      SDL_Delay(5);
    }
  }
  const std::vector<int16_t> out = ReadRaw(raw);
  fs::remove_all(dir);
  ASSERT_GT(out.size(), source.size() + kRate * 2) << "the device did not write past the loop point";

  // Line the output up with the clip by their first sounds, then compare across the wrap.
  const size_t lead = FirstNonZero(out.data(), out.size()) - FirstNonZero(source.data(), source.size());
  ASSERT_EQ(lead % 2, 0u) << "stereo frames out of step";
  const size_t n = source.size(), span = size_t(kRate) / 5 * 2;  // 0.2 s either side of the wrap
  ASSERT_GT(n, 2 * span);
  size_t mismatches = 0;
  for (size_t i = n - span; i < n + span && lead + i < out.size(); ++i)
    if (out[lead + i] != source[i % n]) ++mismatches;
  EXPECT_EQ(mismatches, 0u) << "the device's stream differs from the loop around its wrap";
}

}  // namespace
