/*
 * Encodes interleaved float samples to an Ogg Vorbis file and decodes such a file back. Writing
 * goes through a fixed chain: samples enter the encoder in blocks, analysed blocks become packets,
 * packets are gathered into Ogg pages, and pages go to disk. Reading lets vorbisfile do the
 * reverse and only re-interleaves the result. Both functions report failure by returning false
 * with `error` set.
 */
#include "tools/sounds/OggFile.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

namespace sounds {

bool WriteOgg(const std::string& path, const std::vector<float>& in, int channels, int rate, float quality, int serial,
              std::string& error) {
  // The pointer's deleter closes the file on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return error = "cannot write " + path, false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return error = "the encoder refused the settings", false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codes;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codes);
  // A Vorbis stream must begin with these three packets in this order, or no decoder can open it.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codes);
  ogg_page page;
  // `ok` stays false after the first failed write, and `put` then writes nothing more. Encoding
  // still runs to its end, so the cleanup below is reached in every case.
  bool ok = true;
  auto put = [&](const ogg_page& p) {
    ok = ok && std::fwrite(p.header, 1, size_t(p.header_len), f.get()) == size_t(p.header_len) &&
         std::fwrite(p.body, 1, size_t(p.body_len), f.get()) == size_t(p.body_len);
  };
  while (ogg_stream_flush(&os, &page)) put(page);

  // Samples left over after the last whole frame are ignored.
  const size_t frames = in.size() / size_t(channels);
  constexpr size_t kBlock = 1024;
  for (size_t done = 0;;) {
    const size_t n = std::min(kBlock, frames - done);
    if (n > 0) {
      // The encoder wants one array per channel, so the samples are de-interleaved straight into
      // its buffer.
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = in[(done + i) * size_t(channels) + size_t(c)];
    }
    vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end
    done += n;
    // One chunk may complete no block or several, so each stage is drained before more samples go
    // in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &page)) put(page);
      }
    }
    // Leaving only after the pass with n == 0 lets the end marker push out the last blocks.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &page)) put(page);
  // Torn down in reverse order of setup: the block and encoder state refer to `vi`, so it is
  // cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  if (!ok) error = "short write to " + path;
  return ok;
}

bool ReadOgg(const std::string& path, Decoded& out, std::string& error) {
  OggVorbis_File vf;
  // When opening fails, vorbisfile has nothing to clear, so `vf` is left alone.
  if (ov_fopen(path.c_str(), &vf) != 0) return error = "not an Ogg Vorbis file: " + path, false;
  const vorbis_info* vi = ov_info(&vf, -1);
  out.channels = vi->channels;
  out.rate = int(vi->rate);
  out.samples.clear();
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    // Returns frames per channel, at most 4096 here: 0 at the end of the stream, negative for
    // damaged data. Samples decoded before the damage stay in `out`.
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      ov_clear(&vf);
      return error = "damaged stream in " + path, false;
    }
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
  }
  ov_clear(&vf);
  return true;
}

}  // namespace sounds
