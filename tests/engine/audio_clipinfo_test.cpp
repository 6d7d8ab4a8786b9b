// Clip lengths read from file headers, which the recording backend relies on, checked
// against hand-made files and against what SDL_mixer decodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "audio_support.h"
#include "engine/audio/ClipInfo.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/audio/SdlMixerBackend.h"
#include "engine/audio/WavWriter.h"

namespace qe {
namespace {

const std::string kOggTone = std::string(QUILLORY_FIXTURES) + "/audio/tone_22050_mono.ogg";

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void Put(std::vector<unsigned char>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutText(std::vector<unsigned char>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// An Ogg page around one packet (CRC left zero: the reader does not check it).
void PutOggPage(std::vector<unsigned char>& out, uint64_t granule, uint32_t serial, const std::vector<unsigned char>& body) {
  PutText(out, "OggS");
  out.push_back(0);  // version
  out.push_back(0);  // flags
  Put(out, granule, 8);
  Put(out, serial, 4);
  Put(out, 0, 4);  // sequence
  Put(out, 0, 4);  // crc
  out.push_back(1);
  out.push_back(static_cast<unsigned char>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

TEST(AudioClipInfo, GeneratedWavLengthsInFramesAndNanos) {
  audiotest::ScratchDir dir;
  struct Case {
    int rate, channels;
    double seconds;
    int64_t frames, nanos;
  };
  for (const Case& c : {Case{22050, 1, 0.25, 5513, 250022675}, Case{44100, 2, 1.0, 44100, 1000000000},
                        Case{48000, 1, 0.0, 0, 0}, Case{8000, 2, 0.2, 1600, 200000000}}) {
    SCOPED_TRACE(c.rate);
    Tone tone;
    tone.sampleRate = c.rate;
    tone.channels = c.channels;
    tone.seconds = c.seconds;
    ASSERT_TRUE(WriteToneWav(dir.File("t.wav"), tone));
    const ClipInfo info = ReadClipInfo(dir.File("t.wav"));
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.frames, c.frames);
    EXPECT_EQ(info.lengthNanos, c.nanos);
  }
}

TEST(AudioClipInfo, WavWithOddChunksAndOpenDataSize) {
  audiotest::ScratchDir dir;
  // fmt, an odd-sized LIST chunk (padded to even), then data whose size a streaming writer
  // left open: the frames present in the file count.
  std::vector<unsigned char> wav;
  PutText(wav, "RIFF");
  Put(wav, 0, 4);
  PutText(wav, "WAVE");
  PutText(wav, "fmt ");
  Put(wav, 16, 4);
  Put(wav, 1, 2);
  Put(wav, 2, 2);
  Put(wav, 11025, 4);
  Put(wav, 11025 * 4, 4);
  Put(wav, 4, 2);
  Put(wav, 16, 2);
  PutText(wav, "LIST");
  Put(wav, 3, 4);
  PutText(wav, "abc");
  wav.push_back(0);  // pad byte
  PutText(wav, "data");
  Put(wav, 0xffffffffu, 4);
  for (int i = 0; i < 1000 * 4 + 3; ++i) wav.push_back(0);  // 1000 frames and a torn one
  WriteBytes(dir.File("odd.wav"), wav);
  const ClipInfo info = ReadClipInfo(dir.File("odd.wav"));
  ASSERT_TRUE(info.ok) << info.error;
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.frames, 1000);
}

TEST(AudioClipInfo, OggVorbisAndOpusLengthsComeFromTheLastGranule) {
  const ClipInfo vorbis = ReadClipInfo(kOggTone);
  ASSERT_TRUE(vorbis.ok) << vorbis.error;
  EXPECT_EQ(vorbis.sampleRate, 22050);
  EXPECT_EQ(vorbis.channels, 1);
  EXPECT_EQ(vorbis.frames, 11025);

  // Opus counts 48 kHz frames and its pre-skip is not part of the sound.
  audiotest::ScratchDir dir;
  std::vector<unsigned char> head;
  PutText(head, "OpusHead");
  head.push_back(1);
  head.push_back(2);
  Put(head, 312, 2);
  Put(head, 44100, 4);
  Put(head, 0, 2);
  head.push_back(0);
  std::vector<unsigned char> ogg;
  PutOggPage(ogg, 0, 7, head);
  PutOggPage(ogg, 24000, 7, std::vector<unsigned char>(40, 1));
  PutOggPage(ogg, 999999, 8, std::vector<unsigned char>(40, 1));  // another stream's page is ignored
  PutOggPage(ogg, 48000 + 312, 7, std::vector<unsigned char>(40, 1));
  WriteBytes(dir.File("o.opus"), ogg);
  ClipInfo opus = ReadClipInfo(dir.File("o.opus"));
  ASSERT_TRUE(opus.ok) << opus.error;
  EXPECT_EQ(opus.sampleRate, 48000);
  EXPECT_EQ(opus.frames, 48000);
  EXPECT_EQ(opus.lengthNanos, 1000000000);
}

TEST(AudioClipInfo, DamagedFilesAreRefused) {
  audiotest::ScratchDir dir;
  std::ifstream in(kOggTone, std::ios::binary);
  std::vector<unsigned char> ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(ogg.size(), 100u);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> riffOnly;
  PutText(riffOnly, "RIFF\x04\0\0\0WAVE");
  std::vector<unsigned char> dataFirst = riffOnly;
  PutText(dataFirst, "data");
  Put(dataFirst, 4, 4);
  Put(dataFirst, 0, 4);
  std::vector<unsigned char> shortFmt = riffOnly;
  PutText(shortFmt, "fmt ");
  Put(shortFmt, 16, 4);
  Put(shortFmt, 1, 2);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"riff without chunks", riffOnly},
      {"data before fmt", dataFirst},
      {"short fmt", shortFmt},
      {"ogg cut inside its first page", std::vector<unsigned char>(ogg.begin(), ogg.begin() + 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("bad"), c.bytes);
    const ClipInfo info = ReadClipInfo(dir.File("bad"));
    EXPECT_FALSE(info.ok);
    EXPECT_FALSE(info.error.empty());
  }
  EXPECT_FALSE(ReadClipInfo(dir.File("absent.wav")).ok);
}

// The recording backend's header lengths must match the device's decoded lengths, or a
// voice would end in a different frame in tests than in play.
TEST(AudioClipInfo, HeaderLengthMatchesWhatTheDeviceDecodes) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  audiotest::ScratchDir dir;
  audiotest::WriteTone(dir, "short", 0.2, 440);
  audiotest::WriteTone(dir, "odd", 0.123, 440, 11025);
  for (int rate : {22050, 44100}) {
    SCOPED_TRACE(rate);
    auto device = SdlMixerBackend::Open({.frequency = rate, .outputChannels = 2, .chunkSamples = 512, .channels = 4});
    ASSERT_TRUE(device);
    RecordingBackend rec;
    for (const std::string& path : {dir.File("short.wav"), dir.File("odd.wav"), kOggTone}) {
      SCOPED_TRACE(path);
      const ClipId a = device->LoadClip(path), b = rec.LoadClip(path);
      ASSERT_NE(a, kNoClip);
      ASSERT_NE(b, kNoClip);
      // Within one output frame: resampling may round the frame count.
      EXPECT_NEAR(double(device->ClipLengthNanos(a)), double(rec.ClipLengthNanos(b)), 1e9 / rate + 1);
    }
    EXPECT_EQ(device->LoadClip(dir.File("missing.wav")), kNoClip);
  }
  if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace qe
