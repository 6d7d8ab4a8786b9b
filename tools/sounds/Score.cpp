/*
 * Compiles a text score into a time-ordered list of MIDI-style events. ParseScore first reads all
 * lines, storing header values in the Score, macro bodies in a map and each track's tokens
 * unexpanded. It then runs each track through Expand, which flattens macros and repeats, and
 * PlayTrack, which turns tokens into events while checking bar lengths. A final sort merges the
 * tracks. Errors gather in one Parser object, and the first one ends the work.
 */
#include "tools/sounds/Score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sounds {
namespace {

// General MIDI programs in their standard order (index = program number - 1).
const char* const kPrograms[128] = {
    "piano", "brightpiano", "electricgrand", "honkytonk", "epiano", "epiano2", "harpsichord", "clavinet",
    "celesta", "glockenspiel", "musicbox", "vibraphone", "marimba", "xylophone", "tubularbells", "dulcimer",
    "organ", "percorgan", "rockorgan", "churchorgan", "reedorgan", "accordion", "harmonica", "tangoaccordion",
    "nylonguitar", "steelguitar", "jazzguitar", "cleanguitar", "mutedguitar", "overdrivenguitar", "distortionguitar",
    "harmonics", "acousticbass", "fingerbass", "pickbass", "fretless", "slapbass", "slapbass2", "synthbass",
    "synthbass2", "violin", "viola", "cello", "contrabass", "tremolostrings", "pizzicato", "harp", "timpani",
    "strings", "slowstrings", "synthstrings", "synthstrings2", "choir", "voice", "synthvoice", "orchestrahit",
    "trumpet", "trombone", "tuba", "mutedtrumpet", "horn", "brass", "synthbrass", "synthbrass2", "sopranosax",
    "altosax", "tenorsax", "baritonesax", "oboe", "englishhorn", "bassoon", "clarinet", "piccolo", "flute",
    "recorder", "panflute", "bottle", "shakuhachi", "whistle", "ocarina", "squarelead", "sawlead", "calliope",
    "chiff", "charang", "leadvoice", "fifths", "basslead", "newage", "warmpad", "polysynth", "choirpad",
    "bowedpad", "metalpad", "halopad", "sweeppad", "rain", "soundtrack", "crystal", "atmosphere", "brightness",
    "goblins", "echoes", "scifi", "sitar", "banjo", "shamisen", "koto", "kalimba", "bagpipe", "fiddle", "shanai",
    "tinklebell", "agogo", "steeldrums", "woodblock", "taiko", "melodictom", "synthdrum", "reversecymbal",
    "fretnoise", "breath", "seashore", "bird", "telephone", "helicopter", "applause", "gunshot"};

// General MIDI percussion keys (channel 10).
const std::map<std::string, int> kDrums = {
    {"kick", 36},     {"kick2", 35},    {"rim", 37},      {"snare", 38},    {"clap", 39},    {"snare2", 40},
    {"tomlo", 45},    {"tomfloor", 41}, {"hat", 42},      {"phat", 44},     {"ohat", 46},    {"tommid", 47},
    {"tomhi", 50},    {"crash", 49},    {"ride", 51},     {"china", 52},    {"bell", 53},    {"tamb", 54},
    {"splash", 55},   {"cowbell", 56},  {"crash2", 57},   {"vibraslap", 58}, {"ride2", 59},  {"bongohi", 60},
    {"bongolo", 61},  {"congamute", 62}, {"congahi", 63}, {"congalo", 64},  {"timbalehi", 65}, {"timbalelo", 66},
    {"agogohi", 67},  {"agogolo", 68},  {"cabasa", 69},   {"shaker", 70},   {"whistleshort", 71},
    {"whistlelong", 72}, {"guiroshort", 73}, {"guirolong", 74}, {"clave", 75}, {"woodhi", 76}, {"woodlo", 77},
    {"cuicamute", 78}, {"cuicaopen", 79}, {"trianglemute", 80}, {"triangle", 81}};

// A track line's settings. `program` and `channel` count from 0, and `gate` is the share of a
// note's length during which it sounds.
struct Track {
  std::string name;
  int channel = 0;
  bool drums = false;
  int program = 0, volume = 100, pan = 64, reverb = 40, chorus = 0, velocity = 90, transpose = 0;
  double gate = 0.92;
};

struct Parser {
  std::string file;
  int line = 0;
  std::string error;

  // Keeps the first error only, so a later failure caused by it cannot cover it up. The constant
  // false lets callers fail and return in one expression.
  bool Fail(const std::string& what) {
    if (error.empty()) error = file + ":" + std::to_string(line) + ": " + what;
    return false;
  }
};

// Reads "3" as 3/1 and "3/4" as 3/4, without reducing. Negative values and a zero divisor fail, as
// does "1.5", which ParseNumber then tries as a decimal.
bool ParseFraction(const std::string& s, int64_t& num, int64_t& den) {
  const size_t slash = s.find('/');
  char* end = nullptr;
  num = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  den = 1;
  if (slash != std::string::npos) {
    const char* d = s.c_str() + slash + 1;
    den = std::strtoll(d, &end, 10);
    if (end == d || den <= 0) return false;
  } else if (*end != '\0') {
    return false;
  }
  // `end` belongs to whichever number was read last, so text after the divisor fails here.
  return num >= 0 && *end == '\0';
}

// Accepts fractions as well as decimals, so a swing may be written 2/3. A negative number fails as
// a fraction and is then read by strtod.
bool ParseNumber(const std::string& s, double& out) {
  int64_t n = 0, d = 1;
  if (ParseFraction(s, n, d)) {
    out = double(n) / double(d);
    return true;
  }
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0' && std::isfinite(out);
}

// "c4" = 60; false when `s` is not a pitch.
bool ParsePitch(const std::string& s, int& key) {
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (s.size() < 2 || s[0] < 'a' || s[0] > 'g') return false;
  // Semitones above c. For "c#4" the sum is 0 + 1, plus 12 * 5 for the octave, giving 61.
  int semis = kSteps[s[0] - 'a'];
  size_t i = 1;
  // The first letter is already used up, so a 'b' here is a flat: "b3" is the note b, "bb3" is b
  // flat, key 58.
  if (s[i] == '#' || (s[i] == 'b' && i + 1 < s.size())) {
    semis += s[i] == '#' ? 1 : -1;
    ++i;
  }
  char* end = nullptr;
  const long octave = std::strtol(s.c_str() + i, &end, 10);
  if (end == s.c_str() + i || *end != '\0' || octave < -1 || octave > 9) return false;
  key = int(12 * (octave + 1) + semis);
  // The ends of the octave range can still leave the keyboard: "cb-1" comes to -1 and "a9" to 129.
  return key >= 0 && key <= 127;
}

// Takes a name from the table or a number from 1 to 128, and stores it counted from 0: "piano" and
// "1" both give 0.
bool ProgramNumber(const std::string& s, int& program) {
  for (int i = 0; i < 128; ++i)
    if (s == kPrograms[i]) {
      program = i;
      return true;
    }
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || n < 1 || n > 128) return false;
  program = int(n - 1);
  return true;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(word);
  return out;
}

// Splits "(x" / "x)x2" / "[a" / "b]:1" style clusters so that groups can touch their tokens.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out, words;
  for (const std::string& w : Split(text)) {
    // A chord is one token: "[c4 e4 g4]:2".
    if (!words.empty() && words.back().find('[') != std::string::npos && words.back().find(']') == std::string::npos)
      words.back() += " " + w;
    else
      words.push_back(w);
  }
  for (std::string w : words) {
    // Each leading bracket becomes its own token: "((c4" gives "(", "(", "c4". A lone "(" is kept
    // whole by the size check.
    while (w.size() > 1 && w.front() == '(') {
      out.push_back("(");
      w.erase(0, 1);
    }
    std::vector<std::string> closers;
    // Closers are peeled from the right and put back in reading order, so "g4)x2)x3" gives "g4",
    // ")x2", ")x3". A word that already starts with its only ")x" is left as it is.
    for (size_t p; (p = w.rfind(")x")) != std::string::npos && p > 0 && w.find(']', p) == std::string::npos;) {
      closers.insert(closers.begin(), w.substr(p));
      w.erase(p);
    }
    out.push_back(w);
    for (auto& c : closers) out.push_back(c);
  }
  return out;
}

// Expands $macros and (..)xN groups into a flat run of tokens.
bool Expand(Parser& p, const std::vector<std::string>& in, const std::map<std::string, std::vector<std::string>>& defs,
            std::vector<std::string>& out, int depth = 0) {
  // A macro that uses itself would recurse forever; this limit turns it into an error.
  if (depth > 16) return p.Fail("macros nest too deep");
  // The bottom list collects the output, and each open "(" adds a list on top for its own body.
  std::vector<std::vector<std::string>> stack(1);
  for (const std::string& t : in) {
    if (t == "(") {
      stack.emplace_back();
    } else if (t.rfind(")x", 0) == 0) {
      int64_t n = 0, d = 1;
      // A stack of one means no group is open. The fraction parser serves for the count, so a real
      // fraction such as "3/2" must be refused through `d`.
      if (stack.size() < 2 || !ParseFraction(t.substr(2), n, d) || d != 1 || n < 1 || n > 256)
        return p.Fail("bad repeat \"" + t + "\"");
      // Moved out before the pop destroys it, then appended n times to the enclosing list. "(a
      // (b)x2)x2" comes out as a b b a b b.
      std::vector<std::string> body = std::move(stack.back());
      stack.pop_back();
      for (int64_t i = 0; i < n; ++i) stack.back().insert(stack.back().end(), body.begin(), body.end());
    } else if (t[0] == '$') {
      auto it = defs.find(t.substr(1));
      if (it == defs.end()) return p.Fail("no def \"" + t.substr(1) + "\"");
      std::vector<std::string> body;
      // A macro is expanded on its own stack, so its brackets must balance inside the def; a group
      // cannot open in one macro and close in another.
      if (!Expand(p, it->second, defs, body, depth + 1)) return false;
      stack.back().insert(stack.back().end(), body.begin(), body.end());
    } else {
      stack.back().push_back(t);
    }
  }
  if (stack.size() != 1) return p.Fail("an open \"(\" has no \")xN\"");
  out = std::move(stack[0]);
  return true;
}

// Moves an off-beat eighth to `swing` of the beat; straight time is swing 0.5.
int64_t Swing(int64_t tick, double swing) {
  if (swing == 0.5) return tick;
  const int64_t beat = tick / kTicksPerBeat * kTicksPerBeat;
  const double f = double(tick - beat) / kTicksPerBeat;
  // Stretches the first half of the beat to fill `swing` and squeezes the second into the rest.
  // With swing 2/3, a note at 0.5 of a beat moves to 0.667 and one at 0.75 to 0.833. Beats stay
  // put and notes keep their order.
  const double g = f <= 0.5 ? f / 0.5 * swing : swing + (f - 0.5) / 0.5 * (1 - swing);
  return beat + int64_t(std::llround(g * kTicksPerBeat));
}

// Walks flat tokens with `pos` as the unswung time. Length and velocity carry on from note to note
// until changed, while accents and gate marks affect one token. It returns at the first error,
// with the events added so far still in `s`.
bool PlayTrack(Parser& p, const Track& tr, const std::vector<std::string>& tokens, Score& s, int& order) {
  int64_t pos = 0, barStart = 0, len = kTicksPerBeat;
  int velocity = tr.velocity;
  auto add = [&](ScoreEvent::Kind k, int64_t tick, int a, int b) {
    ScoreEvent e;
    e.kind = k;
    e.tick = tick;
    e.channel = tr.channel;
    e.a = a;
    e.b = b;
    // The running number goes on across tracks, so that events at the same tick can keep the order
    // they were made in.
    e.order = order++;
    s.events.push_back(e);
  };
  // The channel is set up at tick 0 before any note is added, so the lower order numbers keep it
  // ahead of notes on that tick. Drum tracks send no program.
  if (!tr.drums) add(ScoreEvent::Program, 0, tr.program, 0);
  add(ScoreEvent::Control, 0, 7, tr.volume);
  add(ScoreEvent::Control, 0, 10, tr.pan);
  add(ScoreEvent::Control, 0, 91, tr.reverb);
  add(ScoreEvent::Control, 0, 93, tr.chorus);
  for (const std::string& t0 : tokens) {
    if (t0 == "|") {
      // A held note may fill several bars between two bar lines.
      if ((pos - barStart) % s.barTicks != 0)
        return p.Fail("track " + tr.name + ": bar ending at beat " + std::to_string(double(pos) / kTicksPerBeat) +
                      " holds " + std::to_string(double(pos - barStart) / kTicksPerBeat) + " beats");
      // Each bar is measured from the previous bar line, so a mistake is reported where it happens
      // rather than at the end.
      barStart = pos;
      continue;
    }
    if (t0.rfind("v=", 0) == 0) {
      // Text that is no number reads as 0 and is caught by the range check.
      velocity = std::atoi(t0.c_str() + 2);
      if (velocity < 1 || velocity > 127) return p.Fail("bad velocity " + t0);
      continue;
    }
    std::string t = t0;
    int vel = velocity;
    double gate = tr.gate;
    // From the default velocity of 90, '>' gives 108 and '~' gives 68, kept within 1 to 127.
    if (t[0] == '>') vel = std::min(127, vel + 18), t.erase(0, 1);
    else if (t[0] == '~') vel = std::max(1, vel - 22), t.erase(0, 1);
    // Gate marks come last in a token and must be removed before the length is read: "c4:1/2." is
    // a short half-beat note.
    if (!t.empty() && t.back() == '.') gate = 0.45, t.pop_back();
    else if (!t.empty() && t.back() == '_') gate = 1.0, t.pop_back();
    const size_t colon = t.rfind(':');
    // In a chord, a colon counts as a length only after the closing bracket.
    if (colon != std::string::npos && (t.find(']') == std::string::npos || colon > t.find(']'))) {
      int64_t n = 0, d = 1;
      // The length must come to a whole number of ticks, since rounding would let the bars drift.
      // Zero is refused because the token would take no time.
      if (!ParseFraction(t.substr(colon + 1), n, d) || n == 0 || (n * kTicksPerBeat) % d != 0)
        return p.Fail("bad length in \"" + t0 + "\"");
      // Stored in the outer `len`, so following notes without a length use it too: in "c4:1/2 d4"
      // both last half a beat.
      len = n * kTicksPerBeat / d;
      t.erase(colon);
    }
    std::vector<int> keys;
    // A rest leaves `keys` empty: no event is added, but `pos` still moves on.
    if (t == "r") {
    } else if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
      for (const std::string& n : Split(t.substr(1, t.size() - 2))) {
        int key = 0;
        if (tr.drums) {
          auto it = kDrums.find(n);
          if (it == kDrums.end()) return p.Fail("track " + tr.name + ": no drum \"" + n + "\"");
          keys.push_back(it->second);
        } else if (ParsePitch(n, key)) {
          keys.push_back(key + tr.transpose);
        } else {
          return p.Fail("bad chord note \"" + n + "\" in \"" + t0 + "\"");
        }
      }
    } else if (tr.drums) {
      auto it = kDrums.find(t);
      if (it != kDrums.end()) keys.push_back(it->second);
      else return p.Fail("track " + tr.name + ": no drum \"" + t + "\"");
    } else {
      int key = 0;
      if (!ParsePitch(t, key)) return p.Fail("track " + tr.name + ": bad token \"" + t0 + "\"");
      keys.push_back(key + tr.transpose);
    }
    // Swing is applied to the event times alone. `pos` stays straight, so the bar checks compare
    // exact lengths.
    const int64_t on = Swing(pos, s.swing);
    // The note end is swung as well, so that a held note reaches the swung start of the next. At
    // least one tick is kept, so no note ends where it begins.
    const int64_t off = std::max(on + 1, Swing(pos + int64_t(double(len) * gate), s.swing));
    for (int key : keys) {
      // The pitch was valid when read, but transposing may have moved it off the keyboard.
      if (key < 0 || key > 127) return p.Fail("note out of range in \"" + t0 + "\"");
      add(ScoreEvent::NoteOn, on, key, vel);
      add(ScoreEvent::NoteOff, off, key, 0);
    }
    pos += len;
  }
  // A track must finish on a bar line; notes after the last "|" are an error even if they fill a
  // bar.
  if (pos != barStart) return p.Fail("track " + tr.name + " ends inside a bar");
  if (s.bars > 0 && pos < s.LengthTicks())
    return p.Fail("track " + tr.name + " stops " + std::to_string(double(s.LengthTicks() - pos) / kTicksPerBeat) +
                  " beats before the last bar ends");
  if (s.bars > 0 && pos > s.LengthTicks())
    return p.Fail("track " + tr.name + " runs " + std::to_string(double(pos - s.LengthTicks()) / kTicksPerBeat) +
                  " beats past the last bar");
  return true;
}

}  // namespace

// A light scan that checks nothing, so it gives names even for a score that ParseScore would
// refuse. Names come in file order, repeats included.
std::vector<std::string> TrackNames(const std::string& text) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> w = Split(line);
    if (w.size() >= 2 && w[0] == "track") names.push_back(w[1]);
  }
  return names;
}

// Expects a fresh Score, since it appends events and treats bars == 0 as a missing bars line. On
// failure `s` may be partly filled. With `solo` set, the other tracks are still checked in full.
bool ParseScore(const std::string& text, const std::string& file, Score& s, std::string& error,
                const std::string& solo) {
  Parser p;
  p.file = file;
  std::map<std::string, std::vector<std::string>> defs;
  // Tokens wait here until the whole text is read, so defs, meter, bars and swing may stand below
  // the tracks that depend on them. The line is kept for errors found later, which name the
  // track's line.
  struct Pending {
    Track track;
    std::vector<std::string> tokens;
    int line;
  };
  std::vector<Pending> tracks;
  std::string defName;
  int nextChannel = 0;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++p.line;
    // In "c#4 d4 # soft" the first '#' follows a note letter and is passed over; the second
    // follows a space and starts the comment.
    if (const size_t hash = raw.find('#'); hash != std::string::npos) {
      // '#' starts a comment unless it is a sharp inside a note (letter before it).
      size_t i = hash;
      while (i != std::string::npos && i > 0 && raw[i - 1] >= 'a' && raw[i - 1] <= 'g') i = raw.find('#', i + 1);
      if (i != std::string::npos) raw.erase(i);
    }
    const std::vector<std::string> words = Split(raw);
    if (words.empty()) continue;
    const std::string& k = words[0];
    // Inside a def, every line up to a lone "end" is macro text, even one that begins with a
    // header word.
    if (!defName.empty()) {
      if (k == "end" && words.size() == 1) defName.clear();
      else for (auto& t : Tokens(raw)) defs[defName].push_back(t);
      continue;
    }
    double v = 0;
    // Checks for exactly one value within the range and leaves it in `v`. On failure the error is
    // already recorded and the caller breaks out of the line loop.
    auto one = [&](double lo, double hi) {
      if (words.size() != 2 || !ParseNumber(words[1], v) || v < lo || v > hi) return p.Fail("bad " + k);
      return true;
    };
    if (k == "tempo") {
      if (!one(20, 400)) break;
      s.tempo = v;
    } else if (k == "meter") {
      int64_t n = 0, d = 1;
      // A beat is a quarter note, so 3/4 and 6/8 both give bars of three beats. The bar must come
      // to a whole number of ticks.
      if (words.size() != 2 || !ParseFraction(words[1], n, d) || n < 1 || (4 * kTicksPerBeat * n) % d) {
        p.Fail("bad meter");
        break;
      }
      s.barTicks = 4 * kTicksPerBeat * n / d;
    } else if (k == "bars") {
      if (!one(1, 999)) break;
      s.bars = int(v);
    } else if (k == "swing") {
      if (!one(0.5, 0.8)) break;
      s.swing = v;
    } else if (k == "tail") {
      if (!one(0, 20)) break;
      s.tailSeconds = v;
    } else if (k == "room") {
      if (!one(0, 1)) break;
      s.roomSize = v;
    } else if (k == "reverb") {
      if (!one(0, 1)) break;
      s.reverbLevel = v;
    } else if (k == "peak") {
      if (!one(-40, -0.5)) break;
      s.peakDb = v;
    } else if (k == "rms") {
      if (!one(-60, -3)) break;
      s.rmsDb = v;
    } else if (k == "loop") {
      if (words.size() != 2 || (words[1] != "yes" && words[1] != "no")) {
        p.Fail("loop takes yes or no");
        break;
      }
      s.loop = words[1] == "yes";
    } else if (k == "def") {
      if (words.size() != 2) {
        p.Fail("def takes one name");
        break;
      }
      defName = words[1];
      // Defining a name again replaces the earlier body.
      defs[defName].clear();
    } else if (k == "track") {
      if (words.size() < 2) {
        p.Fail("track needs a name");
        break;
      }
      Pending t;
      t.track.name = words[1];
      t.line = p.line;
      for (size_t i = 2; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
          p.Fail("track option without '=': " + words[i]);
          // This leaves the option loop only; the error check after it ends the reading of lines.
          break;
        }
        const std::string key = words[i].substr(0, eq), val = words[i].substr(eq + 1);
        double n = 0;
        const bool num = ParseNumber(val, n) || (val[0] == '-' && ParseNumber(val.substr(1), n) && (n = -n, true));
        auto midi = [&](int& field) {
          // `num` was worked out before the key was known, so text that is no number is refused
          // here.
          if (!num || n < 0 || n > 127) return p.Fail("bad " + key);
          field = int(n);
          return true;
        };
        bool ok = true;
        if (key == "program") ok = ProgramNumber(val, t.track.program) || p.Fail("no program \"" + val + "\"");
        else if (key == "drums") t.track.drums = val == "yes";
        else if (key == "volume") ok = midi(t.track.volume);
        else if (key == "pan") ok = midi(t.track.pan);
        else if (key == "reverb") ok = midi(t.track.reverb);
        else if (key == "chorus") ok = midi(t.track.chorus);
        else if (key == "velocity") ok = midi(t.track.velocity);
        else if (key == "transpose" && num && std::abs(n) <= 48) t.track.transpose = int(n);
        else if (key == "gate" && num && n > 0 && n <= 1) t.track.gate = n;
        else ok = p.Fail("bad track option " + words[i]);
        if (!ok) break;
      }
      if (!p.error.empty()) break;
      if (t.track.drums) {
        // All drum tracks share channel 9, the percussion channel when counting from 0.
        t.track.channel = 9;
      } else {
        // Melodic tracks step over the drum channel: the tenth gets channel 10. That leaves 15 of
        // the 16 channels.
        if (nextChannel == 9) ++nextChannel;
        if (nextChannel > 15) {
          p.Fail("more than 15 melodic tracks");
          break;
        }
        t.track.channel = nextChannel++;
      }
      tracks.push_back(std::move(t));
    } else if (!tracks.empty()) {
      // Header words were tested first, so any other line belongs to the latest track. A misspelt
      // header below a track is therefore reported later as a bad token.
      for (auto& t : Tokens(raw)) tracks.back().tokens.push_back(t);
    } else {
      p.Fail("unknown line \"" + k + "\"");
      break;
    }
  }
  if (p.error.empty() && !defName.empty()) p.Fail("def " + defName + " has no end");
  if (p.error.empty() && s.bars == 0) p.Fail("no bars line");
  int order = 0;
  for (Pending& t : tracks) {
    if (!p.error.empty()) break;
    // Puts the line counter back to the track's own line, as it now stands at the end of the text.
    p.line = t.line;
    std::vector<std::string> flat;
    // The results need no check, because a failure is recorded in `p` and stops the loop at the
    // next pass or is picked up after it.
    if (Expand(p, t.tokens, defs, flat)) PlayTrack(p, t.track, flat, s, order);
    // A track other than the solo loses its note starts as soon as it has been played. It is still
    // expanded and checked first, so its errors show up in a solo run too.
    if (!solo.empty() && t.track.name != solo)
      std::erase_if(s.events, [&](const ScoreEvent& e) { return e.channel == t.track.channel && e.kind == ScoreEvent::NoteOn; });
  }
  if (!p.error.empty()) {
    error = p.error;
    return false;
  }
  // Events were added track by track and must be merged by time. With a full gate, a note's
  // release falls on the tick where the next begins; if the same key struck first, that release
  // would cut the new note off.
  std::stable_sort(s.events.begin(), s.events.end(), [](const ScoreEvent& a, const ScoreEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    const bool aOff = a.kind == ScoreEvent::NoteOff, bOff = b.kind == ScoreEvent::NoteOff;
    if (aOff != bOff) return aOff;  // a repeated key is released before it strikes again
    return a.order < b.order;
  });
  return true;
}

}  // namespace sounds
