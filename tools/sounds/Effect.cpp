/*
 * Turns text descriptions of sound effects into levelled mono samples. ParseEffect checks the text
 * and keeps the raw layer lines with their line numbers; RenderEffect parses those lines again
 * into Layer values, which stay private here. It works out how long the mix must be, then has
 * Strike add each repeat of each layer into one shared buffer of doubles. End fades and the peak
 * levelling come last, since they need the finished sum.
 */
#include "tools/sounds/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace sounds {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One corner of a pitch or level curve: seconds from the layer's start, and the value there.
struct Point {
  double t, v;
};

// An extra sine at `ratio` times the base pitch. Its decay time is the layer's decay times
// `decayScale`.
struct Partial {
  double ratio, amp, decayScale;
};

// One parsed layer line. The initial values are what an omitted option means; a zero cutoff,
// drive, decay or span switches that stage off.
struct Layer {
  std::string wave = "sine";
  double at = 0, dur = 0.2, gain = 0.5;
  double freq = 440, freqEnd = 0;  // freqEnd 0: no glide
  std::vector<Point> pitch, env;
  double attack = 0.004, release = 0.02, decay = 0;
  double vibRate = 0, vibDepth = 0, tremRate = 0, tremDepth = 0, duty = 0.5;
  std::vector<Partial> partials;
  double lowpass = 0, lowpassEnd = 0, highpass = 0, highpassEnd = 0, bandpass = 0, bandQ = 1;
  std::vector<double> formants;
  double drive = 0;
  int repeat = 1;
  double every = 0.1, grow = 1, fade = 1;
  double span = 0;  // > 0: strikes fall like pegs passing under a wheel that slows to a stop over `span`
  uint32_t seed = 1;
};

// The whole string must be one finite number, so "", "2x" and "inf" fail. `v` is overwritten even
// on failure, so callers must discard the layer or value then.
bool Num(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && std::isfinite(v);
}

// An empty item between separators is kept and later fails as a number, but a trailing separator
// adds nothing: "1,2," gives two items.
std::vector<std::string> SplitOn(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, c)) out.push_back(part);
  return out;
}

bool Pair(const std::string& s, double& a, double& b) {
  const auto p = SplitOn(s, ':');
  return p.size() == 2 && Num(p[0], a) && Num(p[1], b);
}

// Appends to `out`, so a curve option given twice on a line continues the first list. Times may
// not go backwards, because Interp searches them in order; equal times are allowed and make a
// step.
bool Points(const std::string& s, std::vector<Point>& out) {
  for (const auto& item : SplitOn(s, ',')) {
    Point p{};
    if (!Pair(item, p.t, p.v)) return false;
    if (!out.empty() && p.t < out.back().t) return false;
    out.push_back(p);
  }
  return !out.empty();
}

// Reads "F" or "F1>F2". A single value sets `b` to 0, which Glide reads as no movement and which
// also cancels an earlier sweep. Both ends of a sweep must be positive because Glide takes their
// ratio.
bool Sweep(const std::string& s, double& a, double& b) {
  const size_t gt = s.find('>');
  if (gt == std::string::npos) return Num(s, a) && (b = 0, a > 0);
  return Num(s.substr(0, gt), a) && Num(s.substr(gt + 1), b) && a > 0 && b > 0;
}

// Fills `l` from one line, options in any order, a later one overriding an earlier one except for
// lists, which grow. On failure `what` holds the reason without file or line, which the caller
// adds, and `l` is left half filled.
bool ParseLayer(const std::string& line, Layer& l, std::string& what) {
  std::istringstream in(line);
  std::string word;
  in >> word;  // "layer"
  if (!(in >> l.wave)) return what = "layer needs a wave", false;
  static const char* const kWaves[] = {"sine", "triangle", "square", "saw", "pulse", "noise"};
  if (std::find_if(std::begin(kWaves), std::end(kWaves), [&](const char* w) { return l.wave == w; }) ==
      std::end(kWaves))
    return what = "no wave \"" + l.wave + "\"", false;
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return what = "option without '=': " + word, false;
    const std::string k = word.substr(0, eq), v = word.substr(eq + 1);
    double x = 0;
    bool ok = true;
    // Each branch stores the value first and checks its range after, relying on the caller to drop
    // the layer when `ok` ends false. For seed, 1 is added so that seed=0 does not start the noise
    // generator from zero.
    if (k == "at") ok = Num(v, l.at) && l.at >= 0;
    else if (k == "dur") ok = Num(v, l.dur) && l.dur > 0 && l.dur < 30;
    else if (k == "gain") ok = Num(v, l.gain) && l.gain >= 0;
    else if (k == "freq") ok = Sweep(v, l.freq, l.freqEnd);
    else if (k == "pitch") ok = Points(v, l.pitch);
    else if (k == "env") ok = Points(v, l.env);
    else if (k == "attack") ok = Num(v, l.attack) && l.attack >= 0;
    else if (k == "release") ok = Num(v, l.release) && l.release >= 0;
    else if (k == "decay") ok = Num(v, l.decay) && l.decay >= 0;
    else if (k == "vibrato") ok = Pair(v, l.vibRate, l.vibDepth);
    else if (k == "tremolo") ok = Pair(v, l.tremRate, l.tremDepth);
    else if (k == "duty") ok = Num(v, l.duty) && l.duty > 0 && l.duty < 1;
    else if (k == "lowpass") ok = Sweep(v, l.lowpass, l.lowpassEnd);
    else if (k == "highpass") ok = Sweep(v, l.highpass, l.highpassEnd);
    else if (k == "bandpass") ok = Pair(v, l.bandpass, l.bandQ) && l.bandpass > 0 && l.bandQ > 0;
    else if (k == "drive") ok = Num(v, l.drive) && l.drive >= 0;
    else if (k == "every") ok = Num(v, l.every) && l.every > 0;
    else if (k == "grow") ok = Num(v, l.grow) && l.grow > 0;
    else if (k == "fade") ok = Num(v, l.fade) && l.fade >= 0;
    else if (k == "span") ok = Num(v, l.span) && l.span > 0;
    else if (k == "repeat") ok = Num(v, x) && x >= 1 && x <= 500 && (l.repeat = int(x), true);
    else if (k == "seed") ok = Num(v, x) && x >= 0 && (l.seed = uint32_t(x) + 1, true);
    else if (k == "formant") {
      for (const auto& f : SplitOn(v, ','))
        if (Num(f, x) && x > 0) l.formants.push_back(x);
        else ok = false;
    } else if (k == "partials") {
      for (const auto& item : SplitOn(v, ',')) {
        const auto p = SplitOn(item, ':');
        // A partial without a third number keeps scale 1 and so fades together with the layer.
        Partial part{0, 0, 1};
        // `ok` is carried through the chain, so a good item cannot hide an earlier bad one.
        ok = ok && (p.size() == 2 || p.size() == 3) && Num(p[0], part.ratio) && Num(p[1], part.amp) &&
             (p.size() == 2 || Num(p[2], part.decayScale)) && part.ratio > 0;
        l.partials.push_back(part);
      }
    } else {
      return what = "unknown option " + k, false;
    }
    if (!ok) return what = "bad value in " + word, false;
  }
  return true;
}

// Zero-delay-feedback state-variable filter: stable while its cutoff moves every sample.
struct Svf {
  // The two integrator states carry the filter's memory from sample to sample, so each filter
  // needs its own Svf and must be run on consecutive samples.
  double ic1 = 0, ic2 = 0;
  // Returns low, band and high outputs through the references.
  void Run(double x, double cutoff, double q, double rate, double& low, double& band, double& high) {
    // The tangent below grows without bound as the cutoff nears half the sample rate. At 44100 Hz
    // the cutoff is held to 19845 Hz at most.
    cutoff = std::clamp(cutoff, 10.0, rate * 0.45);
    // `g` is the cutoff warped for the discrete integrators, and `k` is the damping: a higher q
    // damps less and rings more.
    const double g = std::tan(kPi * cutoff / rate), k = 1.0 / q;
    const double a1 = 1 / (1 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    // Solves the feedback loop for this sample directly, with v1 as the band output and v2 as the
    // low one. Both must be computed from the old states before these are updated.
    const double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

// Needs at least one point, with times in order. Outside the curve the end values hold. Halfway
// between 200 and 800 the exponential form gives 400, an even musical step, while the linear form
// gives 500.
double Interp(const std::vector<Point>& pts, double t, bool exponential) {
  if (t <= pts.front().t) return pts.front().v;
  if (t >= pts.back().t) return pts.back().v;
  size_t i = 1;
  while (pts[i].t < t) ++i;
  const Point &a = pts[i - 1], &b = pts[i];
  const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 1;
  // A ratio needs positive ends; a segment touching zero or below falls back to a straight line.
  if (exponential && a.v > 0 && b.v > 0) return a.v * std::pow(b.v / a.v, f);
  return a.v + (b.v - a.v) * f;
}

// Smooths a hard edge of a wave over one sample either side (polyBLEP), so that high notes do
// not fold back into harsh, out-of-tune partials.
double Blep(double t, double dt) {
  // Just after the edge, at 0 <= t < dt. A saw at phase 0 would be -1; subtracting the -1 returned
  // here gives 0, the middle of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

// Moves by equal ratios as `f` runs from 0 to 1: from 400 to 100, halfway is 200. A `b` of 0 means
// the value stays at `a`.
double Glide(double a, double b, double f) { return b > 0 ? a * std::pow(b / a, f) : a; }

// One strike of a layer, added into `out` from sample `start` on.
void Strike(const Layer& l, double level, int64_t start, int rate, std::vector<double>& out) {
  const int64_t n = int64_t(l.dur * rate);
  // The generator restarts from the seed for each strike, so the repeats of a noise layer use the
  // same noise.
  uint32_t noise = l.seed * 2654435761u;
  double phase = 0, vib = 0, trem = 0;
  std::vector<double> partialPhase(l.partials.size(), 0.0);
  // Filters start from rest for each strike, so no ringing carries over from the one before.
  Svf lp, hp, bp;
  std::vector<Svf> formants(l.formants.size());
  for (int64_t i = 0; i < n; ++i) {
    const int64_t at = start + i;
    // Samples past the end of the mix are dropped, which is how a length shorter than the layers
    // cuts them off.
    if (at < 0 || at >= int64_t(out.size())) continue;
    const double t = double(i) / rate, f = double(i) / double(n);
    // The glide runs over the fraction `f` of the layer, whereas a pitch curve is read in seconds
    // and holds its last value if it ends early.
    double hz = l.pitch.empty() ? Glide(l.freq, l.freqEnd, f) : Interp(l.pitch, t, true);
    // Depth is in semitones, so 12 would swing the pitch a full octave up and down.
    if (l.vibDepth != 0) hz *= std::pow(2.0, l.vibDepth / 12.0 * std::sin(vib));
    vib += 2 * kPi * l.vibRate / rate;
    double s = 0;
    if (l.wave == "noise") {
      // Unsigned overflow is intended here: the generator works modulo 2^32. Reading the result as
      // signed then gives values from -1 up to just below 1.
      noise = noise * 1664525u + 1013904223u;
      s = double(int32_t(noise)) / 2147483648.0;
    } else {
      // `dt` is the share of a cycle that one sample covers. Capping it at 0.5 keeps the smoothed
      // zones at the two ends of the cycle from overlapping.
      const double p = phase - std::floor(phase), dt = std::min(0.5, hz / rate);
      // Square and pulse have a second, falling edge. Shifting the phase so that this edge lands
      // on 0 lets the same Blep smooth it, subtracted because the jump is downward. Sine and
      // triangle have no jump to smooth.
      if (l.wave == "sine") s = std::sin(2 * kPi * p);
      else if (l.wave == "triangle") s = 4 * std::abs(p - 0.5) - 1;
      else if (l.wave == "square") s = (p < 0.5 ? 1 : -1) + Blep(p, dt) - Blep(std::fmod(p + 0.5, 1.0), dt);
      else if (l.wave == "pulse") s = (p < l.duty ? 1 : -1) + Blep(p, dt) - Blep(std::fmod(p + 1 - l.duty, 1.0), dt);
      else s = 2 * p - 1 - Blep(p, dt);  // saw
      // Phase is summed step by step rather than computed as hz * t, which would make the wave
      // jump whenever the pitch changes.
      phase += hz / rate;
    }
    for (size_t k = 0; k < l.partials.size(); ++k) {
      const Partial& pa = l.partials[k];
      partialPhase[k] += hz * pa.ratio / rate;
      double a = pa.amp;
      // The envelope below multiplies everything by the layer's decay, so that decay is divided
      // out here first. With decay=0.25 and a scale of 0.4 the partial ends up fading with a time
      // constant of 0.1 s.
      if (l.decay > 0) a *= std::exp(-t / (l.decay * pa.decayScale)) / std::exp(-t / l.decay);
      s += a * std::sin(2 * kPi * (partialPhase[k] - std::floor(partialPhase[k])));
    }
    // Saturate before filtering, so that the filters tame the partials it adds.
    if (l.drive > 0) s = std::tanh(s * l.drive) / std::tanh(l.drive);
    double low, band, high;
    // The filters run in series, each taking the output of the one before. A q of 0.707 gives a
    // flat response with no peak at the cutoff.
    if (l.lowpass > 0) {
      lp.Run(s, Glide(l.lowpass, l.lowpassEnd, f), 0.707, rate, low, band, high);
      s = low;
    }
    if (l.highpass > 0) {
      hp.Run(s, Glide(l.highpass, l.highpassEnd, f), 0.707, rate, low, band, high);
      s = high;
    }
    if (l.bandpass > 0) {
      bp.Run(s, l.bandpass, l.bandQ, rate, low, band, high);
      s = band;
    }
    // Formants run side by side on the same input, so `s` is replaced only after the loop. Their
    // weights fall as 1, 0.6, 0.36 in the order listed.
    if (!formants.empty()) {
      double sum = 0, w = 1;
      for (size_t k = 0; k < formants.size(); ++k, w *= 0.6) {
        formants[k].Run(s, l.formants[k], 6, rate, low, band, high);
        sum += band * w;
      }
      s = sum;
    }
    double env = 1;
    if (!l.env.empty()) {
      env = Interp(l.env, t, false);
    } else {
      // Attack, release and decay multiply, so in a layer shorter than attack plus release the two
      // ramps overlap and the level never reaches full.
      if (l.attack > 0 && t < l.attack) env *= t / l.attack;
      const double left = l.dur - t;
      if (l.release > 0 && left < l.release) env *= std::max(0.0, left / l.release);
      if (l.decay > 0) env *= std::exp(-t / l.decay);
    }
    // Tremolo only ever lowers the level: a depth of 0.4 swings it between 0.6 and 1, starting at
    // 0.8.
    if (l.tremDepth != 0) env *= 1 - l.tremDepth * 0.5 * (1 + std::sin(trem));
    trem += 2 * kPi * l.tremRate / rate;
    out[size_t(at)] += s * env * l.gain * level;
  }
}

// The wheel turns by 1 - (1 - t)^3 of its way (a cubic ease-out): strike k of N sits where
// the k-th of N evenly spaced pegs passes.
double StrikeTime(const Layer& l, int k) {
  // This is that curve solved for t at k/N. With span=2 and repeat=4 the strikes fall at about 0,
  // 0.18, 0.41 and 0.74 s, the gaps widening. As k stays below N, the last strike comes before the
  // span is over.
  return l.span * (1 - std::cbrt(1 - double(k) / double(l.repeat)));
}

}  // namespace

// Appends layers and overwrites header fields in `e`, so it expects a fresh Effect. It stops at
// the first error, leaving what was read so far in `e`.
bool ParseEffect(const std::string& text, const std::string& file, Effect& e, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  auto fail = [&](const std::string& what) {
    error = file + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line;
    // Comments go before the line is split or stored, so the kept layer lines hold none.
    if (const size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string k, v, extra;
    if (!(words >> k)) continue;
    if (k == "layer") {
      // Parsed only to report errors early, with the line at hand; the text is what gets kept.
      Layer l;
      std::string what;
      if (!ParseLayer(raw, l, what)) return fail(what);
      e.layerLines.push_back(raw);
      e.layerLineNumbers.push_back(line);
      continue;
    }
    double x = 0;
    if (!(words >> v) || (words >> extra)) return fail("\"" + k + "\" takes one value");
    // An unknown key, a malformed value and one out of range all fall through to the same "bad
    // line" error.
    if (k == "peak" && Num(v, x) && x <= -0.5 && x >= -40) e.peakDb = x;
    else if (k == "length" && Num(v, x) && x > 0 && x < 30) e.length = x;
    else if (k == "loop" && (v == "yes" || v == "no")) e.loop = v == "yes";
    else return fail("bad line \"" + k + " " + v + "\"");
  }
  if (e.layerLines.empty()) return fail("no layer");
  return true;
}

bool RenderEffect(const Effect& e, const std::string& file, int rate, std::vector<float>& out, std::string& error) {
  std::vector<Layer> layers;
  double end = 0;
  for (size_t i = 0; i < e.layerLines.size(); ++i) {
    Layer l;
    std::string what;
    if (!ParseLayer(e.layerLines[i], l, what)) {
      error = file + ":" + std::to_string(e.layerLineNumbers[i]) + ": " + what;
      return false;
    }
    // Finds the start of the last strike, to know where the layer ends. With at=0 every=0.1 grow=2
    // repeat=3 the strikes start at 0, 0.1 and 0.3.
    double last = l.at, gap = l.every;
    for (int r = 1; r < l.repeat; ++r, gap *= l.grow) last += gap;
    // A span replaces the timing from every and grow; fade still scales the level of each strike.
    if (l.span > 0) last = l.at + StrikeTime(l, l.repeat - 1);
    end = std::max(end, last + l.dur);
    layers.push_back(l);
  }
  const double length = e.length > 0 ? e.length : end;
  std::vector<double> mix(size_t(length * rate), 0.0);
  for (const Layer& l : layers) {
    double t = l.at, gap = l.every, level = 1;
    for (int r = 0; r < l.repeat; ++r, t += gap, gap *= l.grow, level *= l.fade) {
      const double when = l.span > 0 ? l.at + StrikeTime(l, r) : t;
      Strike(l, level, int64_t(std::llround(when * rate)), rate, mix);
    }
  }
  // Short fades at the ends of a one-shot, so that a cut-off layer never clicks.
  if (!e.loop) {
    // 4 ms at each end, or half the mix if that is shorter, so that the two fades never overlap.
    const size_t fade = std::min(mix.size() / 2, size_t(rate / 250));
    for (size_t i = 0; i < fade; ++i) {
      const double g = double(i) / double(fade);
      mix[i] *= g;
      mix[mix.size() - 1 - i] *= g;
    }
  }
  double peak = 0;
  for (double s : mix) peak = std::max(peak, std::abs(s));
  // A silent or empty mix has no peak to level, and the gain below would divide by zero.
  if (peak <= 0) {
    error = file + ": renders silence";
    return false;
  }
  // Scales the loudest sample to peakDb, so layer gains matter only relative to each other. A peak
  // of -6 dB puts that sample at about 0.5.
  const double gain = std::pow(10.0, e.peakDb / 20) / peak;
  out.resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) out[i] = float(mix[i] * gain);
  return true;
}

}  // namespace sounds
