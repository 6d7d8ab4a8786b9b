/*
 * Renders a tone into 16-bit samples and writes such samples out as a WAV file. RenderTone returns
 * the interleaved order WriteWav16 expects, and the rate and channel count are passed along
 * separately because the vector carries neither. The writer builds header and samples in memory,
 * low byte first, then writes them in one call.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qe {
namespace {
void Put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

std::vector<int16_t> RenderTone(const Tone& tone) {
  const int channels = std::max(1, tone.channels);
  // llround takes halves away from zero: the default 0.25 s at 22050 Hz is 5512.5, so 5513 frames.
  // A zero rate gives no frames, so the divisions by it below are not reached.
  const int64_t frames = std::max<int64_t>(0, std::llround(tone.seconds * tone.sampleRate));
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames * channels));
  const double kTwoPi = 6.283185307179586;
  const double endFrequency = tone.endFrequency > 0 ? tone.endFrequency : tone.frequency;
  double phase = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / tone.sampleRate;
    double envelope = 1.0;
    if (tone.attackSeconds > 0) envelope = std::min(envelope, t / tone.attackSeconds);
    if (tone.releaseSeconds > 0)
      envelope = std::min(envelope, static_cast<double>(frames - i) / tone.sampleRate / tone.releaseSeconds);
    const double value = std::clamp(tone.amplitude * envelope * std::sin(phase), -1.0, 1.0);
    const auto sample = static_cast<int16_t>(std::lround(value * 32767.0));
    for (int c = 0; c < channels; ++c) out.push_back(sample);
    // Phase is integrated so a glide stays continuous.
    const double progress = frames > 1 ? static_cast<double>(i) / static_cast<double>(frames - 1) : 0.0;
    phase += kTwoPi * (tone.frequency + (endFrequency - tone.frequency) * progress) / tone.sampleRate;
    // Keeps the argument of sin small on long tones; one subtraction is enough while the frequency
    // stays below the sample rate.
    if (phase > kTwoPi) phase -= kTwoPi;
  }
  return out;
}

bool WriteWav16(const std::string& path, const std::vector<int16_t>& interleaved, int sampleRate, int channels) {
  if (sampleRate <= 0 || channels <= 0) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
  std::vector<unsigned char> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(sampleRate));
  Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(out, static_cast<uint32_t>(channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : interleaved) Put16(out, static_cast<uint16_t>(s));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose comes first so the file is closed even after a short write; its result counts because
  // buffered bytes may only be written then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace qe
