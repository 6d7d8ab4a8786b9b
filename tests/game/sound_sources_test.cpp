// The readers of our sound sources: the score notation turns into the notes it says (bars
// checked, runs and repeats expanded, swing, chords, accents, drums), its faults name their
// line; effect descriptions render deterministically at their level, strikes where they belong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/sounds/Effect.h"
#include "tools/sounds/Score.h"

namespace {

using sounds::kTicksPerBeat;
using sounds::ScoreEvent;

// A beat is a quarter note here, so an eighth is half of its ticks.
constexpr int64_t kEighth = kTicksPerBeat / 2;

// Keeps the order of the score's events, which the tests index into. A negative channel takes the
// notes of every channel.
std::vector<ScoreEvent> Ons(const sounds::Score& s, int channel = -1) {
  std::vector<ScoreEvent> out;
  for (const ScoreEvent& e : s.events)
    if (e.kind == ScoreEvent::NoteOn && (channel < 0 || e.channel == channel)) out.push_back(e);
  return out;
}

// A parse failure is reported with its message, but the score is still returned, so later checks
// may then fail as well.
sounds::Score Parse(const std::string& text, const std::string& solo = {}) {
  sounds::Score s;
  std::string error;
  EXPECT_TRUE(sounds::ParseScore(text, "t.score", s, error, solo)) << error;
  return s;
}

// A note without a length takes the one before it, so d4 is an eighth too. The run lasts one beat
// and four of them fill bar 1. Bar 2 holds the chord for two beats, then f#4 and bb3 for one each.
// That makes 8 + 3 + 2 note starts.
TEST(ScoreNotation, RunsRepeatsChordsAndAccentsBecomeTheirNotes) {
  const sounds::Score s = Parse(R"(# a comment line
tempo 120
meter 4/4
bars 2
def run
  c4:1/2 d4   # two eighths
end
track lead program=flute velocity=80
  | ($run)x4 | >[c4 e4 g4]:2 f#4:1. ~bb3 |
)");
  const auto ons = Ons(s);
  ASSERT_EQ(ons.size(), 8u + 3u + 2u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ons[i].tick, i * kEighth);
    // The run alternates c4, key 60, and d4, key 62.
    EXPECT_EQ(ons[i].a, i % 2 ? 62 : 60);
  }
  // The chord: three keys at once, accented.
  for (int i = 8; i < 11; ++i) {
    EXPECT_EQ(ons[i].tick, 4 * kTicksPerBeat);
    // The track's velocity is 80: the > mark raises a note above it, and the ~ mark on bb3 lowers
    // it.
    EXPECT_GT(ons[i].b, 80);
  }
  EXPECT_EQ(ons[11].a, 66) << "a sharp is not a comment";
  EXPECT_EQ(ons[12].a, 58);
  EXPECT_LT(ons[12].b, 80);
  // The staccato f#4 lets go within the first half of its beat.
  for (const ScoreEvent& e : s.events)
    if (e.kind == ScoreEvent::NoteOff && e.a == 66) {
      EXPECT_LE(e.tick - ons[11].tick, kTicksPerBeat / 2);
    }
  EXPECT_DOUBLE_EQ(s.TicksToSeconds(s.LengthTicks()), 4.0);  // two bars of 4/4 at 120
}

// The written lengths add up to 3 beats, three eighths and a rest of 3/2, which is one bar of 6/8.
// Drum names become keys on channel 9: kick 36, hat 42, snare 38.
TEST(ScoreNotation, SwingDelaysTheOffBeatAndDrumsNameTheirKeys) {
  const sounds::Score s = Parse(R"(tempo 100
meter 6/8
bars 1
swing 2/3
track kit drums=yes
  | [kick hat]:1/2 snare ohat r:3/2 |
)");
  const auto ons = Ons(s, 9);
  ASSERT_EQ(ons.size(), 4u);
  EXPECT_EQ(ons[0].a, 36);
  EXPECT_EQ(ons[1].a, 42);
  EXPECT_EQ(ons[2].a, 38);
  EXPECT_EQ(ons[2].tick, kTicksPerBeat * 2 / 3) << "the off-beat eighth lands two thirds into the beat";
  // The open hat is written on beat 1, and swing leaves notes on the beat where they are.
  EXPECT_EQ(ons[3].tick, kTicksPerBeat);
  EXPECT_EQ(s.barTicks, 3 * kTicksPerBeat);
}

// With gate=1 the first c4 lasts its full two beats, so its release and the second strike share a
// tick. Their order in the event list then decides whether the new note sounds or is cut off at
// once.
TEST(ScoreNotation, AStruckAgainKeyIsReleasedFirstAndSoloKeepsOneTrack) {
  const std::string text = R"(bars 1
track a gate=1
  | c4:2 c4 |
track b
  | e4:4 |
)";
  const sounds::Score s = Parse(text);
  bool sawOff = false;
  for (const ScoreEvent& e : s.events) {
    if (e.tick != 2 * kTicksPerBeat || e.a != 60) continue;
    if (e.kind == ScoreEvent::NoteOff) sawOff = true;
    if (e.kind == ScoreEvent::NoteOn) {
      EXPECT_TRUE(sawOff) << "the held c4 must end before it strikes again";
    }
  }
  EXPECT_EQ(Ons(Parse(text, "b")).size(), 1u);
  // Track names come back in the order of the text.
  EXPECT_EQ(sounds::TrackNames(text), (std::vector<std::string>{"a", "b"}));
}

// For a fault inside the bars, the line named is that of the track, not of the bar. The first case
// holds three beats in a bar of four, hence "holds 3". The last case has no line to blame and
// names only the file.
TEST(ScoreNotation, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* line;
    const char* what;
  };
  const Case cases[] = {
      {"bars 1\ntrack a\n  | c4:1 d4 e4 |\n", "t.score:2:", "holds 3"},
      {"bars 2\ntrack a\n  | c4:4 |\n", "t.score:2:", "before the last bar"},
      {"bars 1\ntrack a\n  | c4:4 | d4 |\n", "t.score:2:", "past the last bar"},
      {"bars 1\ntrack k drums=yes\n  | cowbel:4 |\n", "t.score:2:", "no drum \"cowbel\""},
      {"bars 1\ntrack a program=kazoo\n", "t.score:2:", "no program"},
      {"bars 1\ntrack a\n  | $nothing |\n", "t.score:2:", "no def"},
      {"bars 1\ntrack a\n  | (c4:1 d4 |\n", "t.score:2:", "open \"(\""},
      {"tempo fast\n", "t.score:1:", "bad tempo"},
      {"track a\n  | c4:4 |\n", "t.score:", "no bars line"},
  };
  for (const Case& c : cases) {
    sounds::Score s;
    std::string error;
    EXPECT_FALSE(sounds::ParseScore(c.text, "t.score", s, error)) << c.text;
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

std::vector<float> Render(const std::string& text) {
  sounds::Effect e;
  std::string error;
  std::vector<float> out;
  // Rendering is tried only if parsing succeeded, and both put their message into the same string.
  EXPECT_TRUE(sounds::ParseEffect(text, "t.sfx", e, error) && sounds::RenderEffect(e, "t.sfx", 44100, out, error))
      << error;
  return out;
}

TEST(EffectSynth, RendersTheSameSamplesAtItsPeakWithStrikesWhereTheyFall) {
  const std::string coin = "peak -6\nlayer square freq=1975 dur=0.08 lowpass=7000\nlayer noise at=0.05 dur=0.2 decay=0.05 seed=3\n";
  const std::vector<float> a = Render(coin), b = Render(coin);
  // The longest layer sets the length: the noise starts at 0.05 s and lasts 0.2 s, so 0.25 s at
  // 44100 samples a second gives 11025.
  ASSERT_EQ(a.size(), size_t(0.25 * 44100));
  EXPECT_EQ(a, b) << "rendering is deterministic";
  float peak = 0;
  for (float x : a) peak = std::max(peak, std::abs(x));
  // -6 dB is a factor of about 0.501.
  EXPECT_NEAR(peak, std::pow(10.0, -6 / 20.0), 1e-4);
  EXPECT_EQ(a.front(), 0.0f) << "a one-shot fades in";
  EXPECT_EQ(a.back(), 0.0f) << "and out";

  // Four ticks slowing like a wheel over one second: each starts where the wheel's cubic
  // ease-out passes the next quarter of its way.
  const std::vector<float> ticks = Render("layer sine freq=2000 dur=0.01 attack=0 release=0 repeat=4 span=1\n");
  std::vector<double> starts;
  // A loud sample counts as a new strike only if it comes more than 20 ms after the last start.
  // That skips the rest of the same 10 ms tick, while real strikes are at least 91 ms apart.
  for (size_t i = 0; i < ticks.size(); ++i)
    if (std::abs(ticks[i]) > 1e-6 && (starts.empty() || double(i) / 44100 > starts.back() + 0.02))
      starts.push_back(double(i) / 44100);
  ASSERT_EQ(starts.size(), 4u);
  // The expected starts are 0, about 0.091, 0.206 and 0.370 s. The millisecond of tolerance covers
  // a sine that begins at zero.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(starts[k], 1 - std::cbrt(1 - k / 4.0), 0.001) << k;
}

TEST(EffectSynth, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* what;
  };
  // Unlike the score notation, a fault in an effect is blamed on its own line. A description
  // without any layer is refused as a whole.
  const Case cases[] = {
      {"peak -3\nlayer kazoo\n", "t.sfx:2: no wave"},
      {"layer sine freq=-5\n", "t.sfx:1: bad value"},
      {"layer sine pitch=0:100,0.5\n", "t.sfx:1: bad value"},
      {"layer sine wobble=3\n", "t.sfx:1: unknown option"},
      {"peak loud\nlayer sine\n", "t.sfx:1: bad line"},
      {"peak -3\n", "no layer"},
  };
  for (const Case& c : cases) {
    sounds::Effect e;
    std::string error;
    EXPECT_FALSE(sounds::ParseEffect(c.text, "t.sfx", e, error)) << c.text;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

}  // namespace
