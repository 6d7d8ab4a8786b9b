// Renders the game's sounds from their sources: every NAME.score (music and jingles, played on
// a General MIDI SoundFont through FluidSynth) and every NAME.sfx (our synthesiser) below the
// source folder becomes NAME.ogg in the clip folder. The same sources and SoundFont give the
// same files, byte for byte.
//
//   render_sounds --soundfont FILE.sf2 [--src assets/audio/src] [--out assets/audio] [NAME...]
//   render_sounds --soundfont FILE.sf2 --stems [NAME...]   how loud each track sits in its mix
//
// Loops are rendered with a tail past their end, which is folded back onto their start, so the
// ring of the last notes carries over the loop point with no click and no gap.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sounds/Effect.h"
#include "tools/sounds/OggFile.h"
#include "tools/sounds/Score.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr float kMusicQuality = 0.2f;   // about 96 kbit/s in stereo: music is most of the size
constexpr float kEffectQuality = 0.4f;  // short clips, mono
constexpr double kCeilingDb = -0.8;     // what a decoded clip may reach at most

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int Serial(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return int(h & 0x7fffffff);
}

double Db(double x) { return x > 0 ? 20 * std::log10(x) : -200; }

// Plays the score's events on the SoundFont; stereo, `frames` long.
bool Play(const sounds::Score& s, const std::string& soundfont, int64_t frames, std::vector<float>& out,
          std::string& error) {
  std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(new_fluid_settings(), delete_fluid_settings);
  fluid_settings_setnum(settings.get(), "synth.sample-rate", kRate);
  fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
  fluid_settings_setint(settings.get(), "synth.polyphony", 512);
  fluid_settings_setnum(settings.get(), "synth.gain", 0.4);
  fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
  fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
  fluid_settings_setnum(settings.get(), "synth.reverb.room-size", s.roomSize);
  fluid_settings_setnum(settings.get(), "synth.reverb.level", s.reverbLevel);
  fluid_settings_setnum(settings.get(), "synth.reverb.width", 0.8);
  fluid_settings_setnum(settings.get(), "synth.reverb.damp", 0.4);
  std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(new_fluid_synth(settings.get()), delete_fluid_synth);
  if (!synth || fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED)
    return error = "cannot load the SoundFont " + soundfont, false;
  out.assign(size_t(frames) * 2, 0.0f);
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  int64_t done = 0;
  auto renderTo = [&](int64_t until) {
    while (done < until) {
      const int n = int(std::min<int64_t>(until - done, 4096));
      fluid_synth_write_float(synth.get(), n, left.data(), int(done), 1, right.data(), int(done), 1);
      done += n;
    }
  };
  for (const sounds::ScoreEvent& e : s.events) {
    renderTo(std::min(frames, int64_t(std::llround(s.TicksToSeconds(e.tick) * kRate))));
    switch (e.kind) {
      case sounds::ScoreEvent::NoteOn: fluid_synth_noteon(synth.get(), e.channel, e.a, e.b); break;
      case sounds::ScoreEvent::NoteOff: fluid_synth_noteoff(synth.get(), e.channel, e.a); break;
      case sounds::ScoreEvent::Control: fluid_synth_cc(synth.get(), e.channel, e.a, e.b); break;
      case sounds::ScoreEvent::Program: fluid_synth_program_change(synth.get(), e.channel, e.a); break;
    }
  }
  renderTo(frames);
  for (int64_t i = 0; i < frames; ++i) {
    out[size_t(i) * 2] = left[size_t(i)];
    out[size_t(i) * 2 + 1] = right[size_t(i)];
  }
  return true;
}

double Peak(const std::vector<float>& s) {
  double p = 0;
  for (float x : s) p = std::max(p, double(std::abs(x)));
  return p;
}

double Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float x : s) sum += double(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Level and peak of each track against the whole score's level (all unlevelled), to judge the
// balance of a mix and find what limits its loudness.
bool PrintStems(const fs::path& file, const std::string& soundfont, std::string& error) {
  const std::string text = ReadText(file);
  double whole = 0;
  std::vector<std::string> names = sounds::TrackNames(text);
  names.insert(names.begin(), std::string());
  for (const std::string& solo : names) {
    sounds::Score s;
    if (!sounds::ParseScore(text, file.filename().string(), s, error, solo)) return false;
    std::vector<float> raw;
    if (!Play(s, soundfont, std::llround(s.TicksToSeconds(s.LengthTicks()) * kRate), raw, error)) return false;
    const double rms = Db(Rms(raw)), peak = Db(Peak(raw));
    if (solo.empty()) {
      whole = rms;
      std::printf("  %-16s %+6.1f dB peak %+6.1f dB\n", "(all)", 0.0, peak - rms);
    } else {
      std::printf("  %-16s %+6.1f dB peak %+6.1f dB\n", solo.c_str(), rms - whole, peak - whole);
    }
  }
  return true;
}

bool RenderScore(const fs::path& file, const std::string& soundfont, std::vector<float>& out, bool& loop,
                 std::string& error) {
  sounds::Score s;
  s.name = file.stem().string();
  if (!sounds::ParseScore(ReadText(file), file.filename().string(), s, error)) return false;
  loop = s.loop;
  const int64_t length = std::llround(s.TicksToSeconds(s.LengthTicks()) * kRate);
  const int64_t tail = std::llround(s.tailSeconds * kRate);
  std::vector<float> raw;
  if (!Play(s, soundfont, length + tail, raw, error)) return false;
  if (s.loop) {
    if (tail > length) return error = file.string() + ": tail longer than the loop", false;
    out.assign(raw.begin(), raw.begin() + length * 2);
    for (int64_t i = 0; i < tail * 2; ++i) out[size_t(i)] += raw[size_t(length * 2 + i)];
  } else {
    // A jingle ends where its ring has died away, with a short fade to be sure.
    int64_t end = length + tail;
    const float quiet = float(Peak(raw) * 0.005);  // -46 dB under the peak
    while (end > 1 && std::abs(raw[size_t(end * 2 - 1)]) < quiet && std::abs(raw[size_t(end * 2 - 2)]) < quiet)
      --end;
    out.assign(raw.begin(), raw.begin() + end * 2);
    const int64_t fade = std::min<int64_t>(end, kRate / 20);
    for (int64_t i = 0; i < fade; ++i) {
      const float g = float(i) / float(fade);
      out[size_t((end - 1 - i) * 2)] *= g;
      out[size_t((end - 1 - i) * 2 + 1)] *= g;
    }
  }
  const double peak = Peak(out), rms = Rms(out);
  if (peak <= 0) return error = file.string() + ": renders silence", false;
  const double gain = std::min(std::pow(10.0, s.rmsDb / 20) / rms, std::pow(10.0, s.peakDb / 20) / peak);
  for (float& x : out) x = float(x * gain);
  return true;
}

// Largest step between neighbouring samples of one channel, and the step across the loop point.
void Steps(const sounds::Decoded& d, double& normal, double& join) {
  const size_t c = size_t(d.channels), frames = d.samples.size() / c;
  std::vector<double> steps;
  join = 0;
  for (size_t ch = 0; ch < c; ++ch) {
    for (size_t i = 1; i < frames; ++i) steps.push_back(std::abs(d.samples[i * c + ch] - d.samples[(i - 1) * c + ch]));
    if (frames > 0) join = std::max(join, double(std::abs(d.samples[ch] - d.samples[(frames - 1) * c + ch])));
  }
  std::sort(steps.begin(), steps.end());
  normal = steps.empty() ? 0 : steps[steps.size() * 999 / 1000];
}

}  // namespace

int main(int argc, char** argv) {
  std::string soundfont, src = "assets/audio/src", outDir = "assets/audio";
  std::vector<std::string> only;
  bool stems = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--stems") stems = true;
    else if (a == "--soundfont" && i + 1 < argc) soundfont = argv[++i];
    else if (a == "--src" && i + 1 < argc) src = argv[++i];
    else if (a == "--out" && i + 1 < argc) outDir = argv[++i];
    else if (a[0] != '-') only.push_back(a);
    else {
      std::fprintf(stderr, "usage: render_sounds --soundfont FILE.sf2 [--src DIR] [--out DIR] [--stems] [NAME...]\n");
      return 2;
    }
  }
  std::vector<fs::path> sources;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if ((p.extension() == ".score" || p.extension() == ".sfx") &&
        (only.empty() || std::find(only.begin(), only.end(), p.stem().string()) != only.end()))
      sources.push_back(p);
  }
  std::sort(sources.begin(), sources.end(), [](const fs::path& a, const fs::path& b) { return a.stem() < b.stem(); });
  for (size_t i = 1; i < sources.size(); ++i)
    if (sources[i].stem() == sources[i - 1].stem()) {
      std::fprintf(stderr, "render_sounds: %s and %s would both be %s.ogg\n", sources[i - 1].string().c_str(),
                   sources[i].string().c_str(), sources[i].stem().string().c_str());
      return 1;
    }
  if (sources.empty()) {
    std::fprintf(stderr, "render_sounds: no .score or .sfx files in %s\n", src.c_str());
    return 1;
  }
  bool needFont = std::any_of(sources.begin(), sources.end(), [](const fs::path& p) { return p.extension() == ".score"; });
  if (needFont && soundfont.empty()) {
    std::fprintf(stderr, "render_sounds: scores need --soundfont\n");
    return 2;
  }
  if (stems) {
    // Writes nothing: prints how loud each track of each score sits in its mix.
    for (const fs::path& p : sources) {
      if (p.extension() != ".score") continue;
      std::printf("%s\n", p.stem().string().c_str());
      std::string error;
      if (!PrintStems(p, soundfont, error)) {
        std::fprintf(stderr, "render_sounds: %s\n", error.c_str());
        return 1;
      }
    }
    return 0;
  }
  fs::create_directories(outDir, ec);
  int failed = 0;
  std::printf("%-24s %8s %3s %8s %8s %10s\n", "clip", "seconds", "ch", "peak dB", "rms dB", "join/step");
  for (const fs::path& p : sources) {
    const std::string name = p.stem().string();
    std::string error;
    std::vector<float> samples;
    int channels = 2;
    bool loop = false;
    float quality = kMusicQuality;
    if (p.extension() == ".score") {
      if (!RenderScore(p, soundfont, samples, loop, error)) {
        std::fprintf(stderr, "render_sounds: %s\n", error.c_str());
        ++failed;
        continue;
      }
      quality = loop ? kMusicQuality : kEffectQuality;
    } else {
      sounds::Effect e;
      e.name = name;
      channels = 1;
      quality = kEffectQuality;
      if (!sounds::ParseEffect(ReadText(p), p.filename().string(), e, error) ||
          !sounds::RenderEffect(e, p.filename().string(), kRate, samples, error)) {
        std::fprintf(stderr, "render_sounds: %s\n", error.c_str());
        ++failed;
        continue;
      }
      loop = e.loop;
    }
    const std::string out = (fs::path(outDir) / (name + ".ogg")).string();
    sounds::Decoded d;
    // Lossy coding can lift a peak a little: measure the decoded clip and level it down if so.
    for (int attempt = 0; attempt < 4; ++attempt) {
      if (!sounds::WriteOgg(out, samples, channels, kRate, quality, Serial(name), error) ||
          !sounds::ReadOgg(out, d, error))
        break;
      const double over = Db(Peak(d.samples)) - kCeilingDb;
      if (over <= 0) break;
      const float g = float(std::pow(10.0, -(over + 0.1) / 20));
      for (float& x : samples) x *= g;
    }
    if (!error.empty()) {
      std::fprintf(stderr, "render_sounds: %s: %s\n", name.c_str(), error.c_str());
      ++failed;
      continue;
    }
    double normal = 0, join = 0;
    Steps(d, normal, join);
    const double seconds = double(d.samples.size() / size_t(d.channels)) / d.rate;
    char joinText[32] = "-";
    if (loop) std::snprintf(joinText, sizeof joinText, "%.3f", normal > 0 ? join / normal : 0.0);
    std::printf("%-24s %8.2f %3d %8.1f %8.1f %10s\n", name.c_str(), seconds, d.channels, Db(Peak(d.samples)),
                Db(Rms(d.samples)), joinText);
  }
  return failed ? 1 : 0;
}
