#pragma once
// Length of a sound file from its headers, without decoding it or opening a device:
// RIFF/WAVE (any sample format) and Ogg (Vorbis, Opus). The test backend needs real lengths
// so that voices end when they would on a device.
#include <cstdint>
#include <string>

namespace qe {

struct ClipInfo {
  bool ok = false;
  int sampleRate = 0;   // frames per second of the file (48000 for Opus)
  int channels = 0;
  int64_t frames = 0;   // sample frames of the whole clip
  int64_t lengthNanos = 0;
  std::string error;    // why ok is false
};

ClipInfo ReadClipInfo(const std::string& path);

// frames / rate in nanoseconds, rounded down.
int64_t FramesToNanos(int64_t frames, int sampleRate);

}  // namespace qe
