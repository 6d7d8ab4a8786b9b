/*
 * Works out how long a sound file lasts from its container data alone. ReadClipInfo loads the
 * whole file, picks a reader by its magic bytes, and that reader fills in channels, rate and frame
 * count. Successful reads pass through Finish, which checks the format and derives the length;
 * failures go through Fail, which leaves ok false and gives a reason.
 */
#include "engine/audio/ClipInfo.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace qe {
namespace {

uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) { return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32); }

ClipInfo Fail(std::string why) {
  ClipInfo info;
  info.error = std::move(why);
  return info;
}

ClipInfo Finish(ClipInfo info) {
  // A 32-bit rate above the int range turns negative in the readers' casts and is rejected here
  // too.
  if (info.sampleRate <= 0 || info.channels <= 0 || info.frames < 0) return Fail("bad format header");
  info.lengthNanos = FramesToNanos(info.frames, info.sampleRate);
  info.ok = true;
  return info;
}

ClipInfo ReadWav(const std::vector<unsigned char>& d) {
  // RIFF chunks after the 12-byte header: id, little-endian size, body padded to even.
  ClipInfo info;
  uint32_t blockAlign = 0;
  bool haveFmt = false;
  size_t pos = 12;
  // Each turn needs the 8 bytes of a chunk's id and size; a shorter tail ends the search.
  while (pos + 8 <= d.size()) {
    const unsigned char* chunk = d.data() + pos;
    const uint64_t size = Le32(chunk + 4);
    const size_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The 16 bytes read below must be both declared by the chunk and present in the file.
      if (size < 16 || body + 16 > d.size()) return Fail("short fmt chunk");
      info.channels = static_cast<int>(Le16(d.data() + body + 2));
      info.sampleRate = static_cast<int>(Le32(d.data() + body + 4));
      blockAlign = Le16(d.data() + body + 12);
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The frame count is a division by blockAlign, so the format has to be known and nonzero by
      // now.
      if (!haveFmt || blockAlign == 0) return Fail("data before fmt");
      // Streamed writers leave the size open (0 or 0xFFFFFFFF): trust the file's end instead.
      const uint64_t present = d.size() - body;
      const uint64_t bytes = (size == 0 || size > present) ? present : size;
      // A cut-off last frame is dropped. With data starting at byte 44 of a 1044-byte file, an
      // open size and a blockAlign of 4, this gives 1000 / 4 = 250 frames.
      info.frames = static_cast<int64_t>(bytes / blockAlign);
      return Finish(info);
    }
    // An odd body has a pad byte after it: a size of 5 moves on by 6.
    pos = body + size + (size & 1);
  }
  return Fail("no data chunk");
}

// One Ogg page header at `p` (27 bytes + segment table); false when it does not parse.
struct OggPage {
  uint64_t granule = 0;
  uint32_t serial = 0;
  size_t headerSize = 0;  // 27 + segments
  size_t bodySize = 0;
};
// Checks the bounds before each read, but leaves it to the caller to test whether the body fits in
// the file.
bool ParseOggPage(const std::vector<unsigned char>& d, size_t at, OggPage& page) {
  if (at + 27 > d.size() || std::memcmp(d.data() + at, "OggS", 4) != 0 || d[at + 4] != 0) return false;
  const size_t segments = d[at + 26];
  if (at + 27 + segments > d.size()) return false;
  page.granule = Le64(d.data() + at + 6);
  page.serial = Le32(d.data() + at + 14);
  page.headerSize = 27 + segments;
  page.bodySize = 0;
  // The body length is the sum of the segment table, where each entry adds 0 to 255 bytes.
  for (size_t i = 0; i < segments; ++i) page.bodySize += d[at + 27 + i];
  return true;
}

ClipInfo ReadOgg(const std::vector<unsigned char>& d) {
  OggPage first;
  if (!ParseOggPage(d, 0, first)) return Fail("bad first Ogg page");
  const size_t body = first.headerSize;
  if (body + first.bodySize > d.size()) return Fail("short first Ogg page");
  ClipInfo info;
  int64_t preSkip = 0;
  // The Vorbis identification packet has type byte 1, then its name; the rate ends at byte 15,
  // hence the minimum of 16.
  if (first.bodySize >= 16 && d[body] == 1 && std::memcmp(d.data() + body + 1, "vorbis", 6) == 0) {
    info.channels = d[body + 11];
    info.sampleRate = static_cast<int>(Le32(d.data() + body + 12));
  } else if (first.bodySize >= 19 && std::memcmp(d.data() + body, "OpusHead", 8) == 0) {
    info.channels = d[body + 9];
    // The decoder discards these first frames, yet the granule position counts them.
    preSkip = Le16(d.data() + body + 10);
    info.sampleRate = 48000;  // Opus granules always count 48 kHz frames
  } else {
    return Fail("Ogg stream is neither Vorbis nor Opus");
  }
  // The last page of the stream carries the total frame count as its granule position.
  for (size_t at = d.size() >= 27 ? d.size() - 27 : 0;; --at) {
    OggPage page;
    // The backward scan can meet the magic bytes inside packet data, so the serial must match and
    // the page must fit in the file. A granule of all ones means that no packet ends on the page.
    if (ParseOggPage(d, at, page) && page.serial == first.serial && page.granule != ~uint64_t{0} &&
        at + page.headerSize + page.bodySize <= d.size()) {
      // For Opus, a granule of 48312 with a pre-skip of 312 leaves 48000 frames, one second.
      info.frames = std::max<int64_t>(0, static_cast<int64_t>(page.granule) - preSkip);
      return Finish(info);
    }
    // The index is unsigned, so the loop must leave before it is decremented past zero.
    if (at == 0) break;
  }
  return Fail("no Ogg page with a granule position");
}

}  // namespace

int64_t FramesToNanos(int64_t frames, int sampleRate) {
  if (sampleRate <= 0) return 0;
  // Split to stay far from overflow for long files.
  // A header's frame count is outside input: a length past the int64 range saturates.
  if (frames < 0) return 0;
  // 66150 frames at 44100 Hz split into 1 whole second and 22050 frames, giving 1500000000 ns.
  const int64_t whole = frames / sampleRate, rest = frames % sampleRate;
  // The limit is one second short of the maximum, which leaves room for the fraction added below.
  if (whole > (INT64_MAX - 1000000000LL) / 1000000000LL) return INT64_MAX;
  return whole * 1000000000LL + rest * 1000000000LL / sampleRate;
}

ClipInfo ReadClipInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("cannot open");
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 && std::memcmp(d.data() + 8, "WAVE", 4) == 0)
    return ReadWav(d);
  if (d.size() >= 4 && std::memcmp(d.data(), "OggS", 4) == 0) return ReadOgg(d);
  return Fail("neither WAVE nor Ogg");
}

}  // namespace qe
