#pragma once
// Ogg Vorbis in and out for the sound renderer: float samples (interleaved) to a file, and a
// file back to samples, so that every clip is measured as the game will decode it.
#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

// quality: libvorbis VBR quality, -0.1 to 1. The stream serial is fixed by `serial`, so that
// the same samples always give the same bytes.
bool WriteOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate, float quality,
              int serial, std::string& error);

struct Decoded {
  int channels = 0, rate = 0;
  std::vector<float> samples;  // interleaved
};
bool ReadOgg(const std::string& path, Decoded& out, std::string& error);

}  // namespace sounds
