#pragma once
// Generated placeholder sounds: a tone renderer and a 16-bit PCM WAV writer. The synthesiser
// tool fills the clip folder with these, tests make their own clips with them.
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct Tone {
  int sampleRate = 22050;
  int channels = 1;         // the same tone on every channel
  double seconds = 0.25;
  double frequency = 440.0;
  double endFrequency = 0;  // > 0: glide linearly to this frequency
  double amplitude = 0.5;   // of full scale
  double attackSeconds = 0;   // linear fade in
  double releaseSeconds = 0;  // linear fade out
};

// Interleaved samples, round(seconds * sampleRate) frames.
std::vector<int16_t> RenderTone(const Tone& tone);

bool WriteWav16(const std::string& path, const std::vector<int16_t>& interleaved, int sampleRate, int channels);
inline bool WriteToneWav(const std::string& path, const Tone& tone) {
  return WriteWav16(path, RenderTone(tone), tone.sampleRate, tone.channels);
}

}  // namespace qe
