#pragma once
// Helpers shared by the audio tests: a scratch folder of generated clips and a frame pump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/WavWriter.h"

namespace qe::audiotest {

inline constexpr int64_t kFrameNanos = 16'666'667;  // one 60 Hz frame

// A fresh folder below the system temp dir, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillory-audio-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

// A mono tone clip NAME.wav in `dir`.
inline void WriteTone(const ScratchDir& dir, const std::string& name, double seconds, double hz,
                      int rate = 22050) {
  Tone tone;
  tone.sampleRate = rate;
  tone.seconds = seconds;
  tone.frequency = hz;
  ASSERT_TRUE(WriteToneWav(dir.File(name + ".wav"), tone)) << name;
}

}  // namespace qe::audiotest
