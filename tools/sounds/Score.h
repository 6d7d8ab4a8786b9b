#pragma once
// A score in our small text notation, read into timed MIDI-style events for the SoundFont player.
//
//   tempo 132            quarter notes per minute
//   meter 6/8            bar length (here six eighths = three quarter beats)
//   bars 24              loop length; every track must fit in it
//   swing 2/3            off-beat eighths land at this fraction of the beat (shuffle)
//   tail 3               seconds rendered past the end; a loop folds them back onto its start
//   loop no              a jingle: the tail stays at the end instead
//
//   def riff             a named run of tokens, used as $riff
//     g4:1/2 a4 b4 d5
//   end
//
//   track lead program=flute volume=100 pan=40 reverb=50 velocity=90 gate=0.9
//     | $riff (e5:1 d5)x2 | [g3 b3 d4]:2 r:2 | >c5:1/2. ~d5 |
//
// Tokens: a note is letter, optional # or b, octave (c4 = middle C = MIDI 60); [..] a chord;
// r a rest; drum tracks (drums=yes) name hits (kick, snare, hat, ...). ":LEN" is a length in
// quarter beats as a fraction, kept until the next one. ">" accents, "~" softens, a trailing
// "." is staccato, "_" legato. (..)xN repeats. "|" checks that the bar is full. v=NN sets the
// velocity from there on. A held note may span bars: the next "|" closes them all.
#include <cstdint>
#include <string>
#include <vector>

namespace sounds {

constexpr int kTicksPerBeat = 960;

struct ScoreEvent {
  enum Kind { NoteOn, NoteOff, Control, Program } kind = NoteOn;
  int64_t tick = 0;  // after swing
  int channel = 0;
  int a = 0, b = 0;  // key and velocity, controller and value, program
  int order = 0;     // ties at one tick keep file order; offs go before ons
};

struct Score {
  std::string name;
  double tempo = 120;
  int64_t barTicks = 4 * kTicksPerBeat;
  int bars = 0;
  double swing = 0.5;  // 0.5 is straight
  double tailSeconds = 3;
  bool loop = true;
  double roomSize = 0.5, reverbLevel = 0.7;
  double peakDb = -1.5, rmsDb = -17;
  std::vector<ScoreEvent> events;  // sorted by tick, then order

  int64_t LengthTicks() const { return barTicks * bars; }
  double TicksToSeconds(int64_t ticks) const { return double(ticks) / kTicksPerBeat * 60.0 / tempo; }
};

// Reads `text` (from `file`, for messages). False with `error` = "file:line: what" on a fault.
// With `solo`, only the track of that name sounds (the others are still checked).
bool ParseScore(const std::string& text, const std::string& file, Score& out, std::string& error,
                const std::string& solo = {});
// The names of the score's tracks, in file order.
std::vector<std::string> TrackNames(const std::string& text);

}  // namespace sounds
