#pragma once
// An effect described in text and rendered by our own synthesiser: layers of oscillators or
// noise, each with its envelope, pitch glide, filter and repeats, summed and levelled.
//
//   # a coin's ring: two bright bell strikes a fourth apart
//   peak -3
//   layer sine freq=1975 at=0 dur=0.1 decay=0.05 gain=0.5
//   layer sine freq=2637 at=0.07 dur=0.7 decay=0.25 partials=1:1,2.4:0.3:0.4
//
// Header lines: peak DB (level of the loudest sample), length SECONDS (default: end of the
// last layer), loop yes (the clip repeats: no fades at its ends, its ends must meet).
// Layer waves: sine triangle square saw pulse noise. Layer options:
//   at dur gain                    start and length in seconds, amplitude
//   freq=F or freq=F1>F2           pitch in Hz, gliding exponentially over the layer
//   pitch=T:HZ,T:HZ,...            pitch curve (times from the layer start), replaces freq
//   attack release decay           linear fade in / out at the layer's ends; exponential decay
//   env=T:L,T:L,...                level curve, replaces attack, release and decay
//   vibrato=HZ:SEMITONES tremolo=HZ:DEPTH duty=D (pulse)
//   partials=RATIO:AMP[:DECAYSCALE],...  extra sines over the base pitch (bells)
//   lowpass=HZ[>HZ] highpass=HZ[>HZ] bandpass=HZ:Q formant=HZ,HZ,...  filters
//   drive=X                        soft saturation
//   repeat=N every=SECONDS grow=G fade=G   N strikes, the gap and the level scaled by G each time
//   span=SECONDS                   the N strikes slow down like a wheel's pegs, over that time
//   seed=N                         noise stream
#include <string>
#include <vector>

namespace sounds {

struct Effect {
  std::string name;
  double peakDb = -3;
  double length = 0;  // 0: up to the last layer's end
  bool loop = false;
  std::vector<std::string> layerLines;  // checked by ParseEffect, rendered by RenderEffect
  std::vector<int> layerLineNumbers;
};

bool ParseEffect(const std::string& text, const std::string& file, Effect& out, std::string& error);

// Mono samples at `rate`, levelled to the effect's peak. False with `error` on a bad layer.
bool RenderEffect(const Effect& effect, const std::string& file, int rate, std::vector<float>& out,
                  std::string& error);

}  // namespace sounds
