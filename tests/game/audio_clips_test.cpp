// The shipped clips, as the game's own decoder reads them: every name that code, scenes,
// prefabs and animations ask for is there and decodes, is neither silent nor clipped, loops
// join without a jump, and the busiest moments of play stay under full scale at the sound
// manager's mixer levels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "engine/app/Harness.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/RecordingBackend.h"
#include "engine/json/Json.h"
#include "game/audio/SoundManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Asked {
  std::map<std::string, std::string> names;  // clip name -> where it was asked for
  std::set<std::string> loops;                // played looping
  void Add(const std::string& name, const std::string& where) { names.emplace(name, where); }
};

// Clip names in the game's code: the first argument of every play call (a literal, or a
// literal followed by "+" for the numbered pairs "Button1/2", "button_1/2"), every "music..."
// literal of a file that plays music (the stage tables), and the clips a play call loops.
void ScanCode(Asked& asked) {
  const fs::path root = fs::path(QUILLORY_ASSETS).parent_path() / "game";
  const std::regex play(R"re((PlaySfx|PlaySfxAtPoint|PlayFX|PlayMusic|PlayAmbient|PlaySound)\s*\(\s*"([^"]*)"\s*(\+)?)re");
  const std::regex music(R"re("(music[A-Za-z]*)")re");
  const std::regex loop(R"re(PlaySfx\(\s*"([^"]+)"\s*,[^,;]*,[^,;]*,\s*true)re");
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    const std::string text = ReadAll(e.path()), where = fs::relative(e.path(), root.parent_path()).string();
    for (std::sregex_iterator it(text.begin(), text.end(), play), end; it != end; ++it) {
      if ((*it)[3].matched) {
        for (const char* n : {"1", "2"}) asked.Add((*it)[2].str() + n, where);
      } else if ((*it)[2].length() > 0) {
        asked.Add((*it)[2].str(), where);
      }
    }
    // Stage tables of music names live beside the PlayMusic call that plays them.
    if (text.find("PlayMusic(") != std::string::npos)
      for (std::sregex_iterator it(text.begin(), text.end(), music), end; it != end; ++it) asked.Add((*it)[1], where);
    for (std::sregex_iterator it(text.begin(), text.end(), loop), end; it != end; ++it) asked.loops.insert((*it)[1]);
  }
}

// Clip names in data: the clip bank and start-up music, clip fields, and calls of the sound
// operations from buttons and animation events.
void ScanJson(const qe::JsonValue& v, const std::string& where, Asked& asked) {
  if (v.IsObject()) {
    for (const std::string& k : v.Keys()) {
      const qe::JsonValue m = v[k];
      if ((k == "clip" || k == "soundName" || k == "startMusic") && m.IsString() && !m.AsString().empty())
        asked.Add(m.AsString(), where);
      if (k == "sounds" && m.IsArray())
        for (size_t i = 0; i < m.Count(); ++i) asked.Add(m[i].AsString(), where);
    }
    const std::string method = v["method"].AsString();
    const std::string arg = v["arg"].AsString();
    if (!arg.empty() && (method == "PlaySound" || method == "PlaySfx")) asked.Add(arg, where);
    if (!arg.empty() && method == "PlaySoundRnd")
      for (const char* n : {"_1", "_2"}) asked.Add(arg + n, where);
    for (const std::string& k : v.Keys()) ScanJson(v[k], where, asked);
  } else if (v.IsArray()) {
    for (size_t i = 0; i < v.Count(); ++i) ScanJson(v[i], where, asked);
  }
}

Asked AskedFor() {
  Asked asked;
  ScanCode(asked);
  for (const char* kind : {"scenes", "prefabs", "animations"}) {
    const fs::path dir = fs::path(QUILLORY_ASSETS) / kind;
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().extension() != ".json") continue;
      // The sandbox is the engine's test bench, not the game.
      if (e.path().stem() == "Sandbox") continue;
      if (auto v = qe::JsonValue::ParseFile(e.path().string())) ScanJson(*v, kind + ("/" + e.path().filename().string()), asked);
    }
  }
  for (const auto& [name, where] : asked.names)
    if (name.rfind("music", 0) == 0) asked.loops.insert(name);
  return asked;
}

// Decodes through SDL_mixer, as the game does, at the device format of the game (44.1 kHz,
// stereo) in float, so that levels are read without rounding.
class Decoder {
 public:
  Decoder() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // decoding needs an open device, not a sound card
    ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && (Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) != 0 &&
          Mix_OpenAudio(kRate, AUDIO_F32SYS, 2, 1024) == 0;
  }
  ~Decoder() {
    if (ok_) Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  bool ok() const { return ok_; }
  // Interleaved stereo; empty when the file does not decode.
  std::vector<float> Load(const std::string& path) const {
    std::vector<float> out;
    if (Mix_Chunk* c = Mix_LoadWAV(path.c_str())) {
      const float* f = reinterpret_cast<const float*>(c->abuf);
      out.assign(f, f + c->alen / sizeof(float));
      Mix_FreeChunk(c);
    }
    return out;
  }

 private:
  bool ok_ = false;
};

double Peak(const std::vector<float>& s) {
  double p = 0;
  for (float x : s) p = std::max(p, double(std::abs(x)));
  return p;
}

double Db(double x) { return x > 0 ? 20 * std::log10(x) : -200; }

std::string ClipPath(const std::string& name) {
  for (const char* ext : {".wav", ".ogg"}) {
    const fs::path p = fs::path(QUILLORY_ASSETS) / "audio" / (name + ext);
    if (fs::exists(p)) return p.string();
  }
  return {};
}

TEST(ShippedClips, EveryClipAskedForIsThereDecodesAndIsNeitherSilentNorClipped) {
  const Asked asked = AskedFor();
  // The scan must see the game's calls, or this test proves nothing.
  for (const char* expected : {"sound_snoring", "Button1", "button_2", "Coin", "music", "musicMenu", "musicForest",
                               "musicDesert", "musicIsland", "musicWinter", "musicHalloween", "musicMoon"})
    ASSERT_TRUE(asked.names.count(expected)) << expected << " was not found by the scan";
  ASSERT_TRUE(asked.loops.count("sound_snoring"));

  Decoder dec;
  ASSERT_TRUE(dec.ok()) << Mix_GetError();
  for (const auto& [name, where] : asked.names) {
    SCOPED_TRACE(name + " (asked for in " + where + ")");
    const std::string path = ClipPath(name);
    ASSERT_FALSE(path.empty()) << "no clip file";
    const std::vector<float> pcm = dec.Load(path);
    ASSERT_FALSE(pcm.empty()) << "does not decode: " << Mix_GetError();
    const double peak = Db(Peak(pcm));
    EXPECT_GT(peak, -30.0) << "nearly silent";
    EXPECT_LT(peak, -0.3) << "reaches full scale";
    if (name.rfind("music", 0) == 0) {
      const double seconds = double(pcm.size() / 2) / kRate;
      EXPECT_GE(seconds, 30.0);
      EXPECT_LE(seconds, 60.0);
    }
  }
}

TEST(ShippedClips, EveryClipIsOneOggFile) {
  // A WAV beside an Ogg of the same name would be played in its place; music in WAV bloats the repository.
  int clips = 0;
  for (const auto& e : fs::directory_iterator(fs::path(QUILLORY_ASSETS) / "audio")) {
    if (!e.is_regular_file()) continue;
    EXPECT_EQ(e.path().extension(), ".ogg") << e.path().filename() << ": clips are Ogg Vorbis";
    ++clips;
  }
  EXPECT_GT(clips, 0);
}

TEST(ShippedClips, LoopsJoinTheirEndToTheirStartWithoutAJump) {
  const Asked asked = AskedFor();
  Decoder dec;
  ASSERT_TRUE(dec.ok()) << Mix_GetError();
  for (const std::string& name : asked.loops) {
    SCOPED_TRACE(name);
    const std::vector<float> pcm = dec.Load(ClipPath(name));
    ASSERT_GT(pcm.size(), 4u);
    const size_t frames = pcm.size() / 2;
    // The signal's normal step: what neighbouring samples differ by, all but the rarest 0.1 %.
    std::vector<float> steps;
    steps.reserve(pcm.size());
    for (size_t i = 1; i < frames; ++i)
      for (size_t c = 0; c < 2; ++c) steps.push_back(std::abs(pcm[i * 2 + c] - pcm[(i - 1) * 2 + c]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    const float normal = steps[steps.size() * 999 / 1000];
    for (size_t c = 0; c < 2; ++c) {
      const float join = std::abs(pcm[c] - pcm[(frames - 1) * 2 + c]);
      EXPECT_LE(join, normal) << "channel " << c << ": the loop point jumps by " << join << ", normal steps reach "
                              << normal;
    }
    // No gap: the loop does not open or close on a stretch of silence.
    const size_t edge = kRate / 50;
    auto loud = [&](size_t from) {
      double p = 0;
      for (size_t i = from * 2; i < (from + edge) * 2; ++i) p = std::max(p, double(std::abs(pcm[i])));
      return p;
    };
    if (name.rfind("music", 0) == 0) {
      EXPECT_GT(Db(loud(0)), -40.0) << "silence at the start";
      EXPECT_GT(Db(loud(frames - edge)), -40.0) << "silence at the end";
    }
  }
}

// A clip mixed into a moment: it starts `at` seconds in, at `volume` on `group`.
struct Cue {
  const char* clip;
  double at;
  float volume;
  qe::MixerGroup group;
};

TEST(ShippedClips, TheBusiestMomentsStayUnderFullScaleAtTheMixerLevels) {
  // The sound manager sets its levels at start-up: read them from a running one.
  const fs::path assets = fs::path(::testing::TempDir()) / ("clip_levels_" + std::to_string(::getpid()));
  fs::create_directories(assets / "scenes");
  std::ofstream(assets / "scenes" / "Sound.json")
      << R"({"format": 1, "objects": [{"name": "SoundManager", "components": [{"type": "SoundManager"}]}]})";
  RegisterGameTypes();
  qe::AudioEngine audio(std::make_unique<qe::RecordingBackend>(), (fs::path(QUILLORY_ASSETS) / "audio").string());
  {
    qe::HarnessOptions o;
    o.assetsDir = assets.string();
    o.installers.push_back([&audio](qe::Engine&) { qe::Audio::Bind(&audio); });
    qe::Harness h(o);
    ASSERT_TRUE(h.Load("Sound"));
    h.Step(2);
  }
  const qe::AudioMixer mixer = audio.Mixer();
  qe::Audio::Bind(nullptr);
  fs::remove_all(assets);
  const float musicGain = mixer.ChainGain(qe::MixerGroup::Music);
  EXPECT_LT(musicGain, mixer.ChainGain(qe::MixerGroup::FX1)) << "music sits under the effects";

  using G = qe::MixerGroup;
  struct Moment {
    const char* what;
    const char* music;
    std::vector<Cue> cues;
  };
  const std::vector<Moment> moments = {
      {"a win",
       "musicForest",
       {{"sound_elephant_cry", 0, 1, G::FX1}, {"Coin", 0.1, 1, G::FX1}, {"win", 0.3, 1, G::FX2},
        {"Star", 0.6, 0.5f, G::FX2}, {"Star", 1.0, 0.5f, G::FX2}, {"Star", 1.4, 0.5f, G::FX2},
        {"coinsRewardShower", 1.2, 1, G::FX1}, {"Button1", 1.5, 0.3f, G::FX2}, {"button_1", 1.5, 0.5f, G::FXUI}}},
      {"a chain of animals",
       "musicIsland",
       {{"sound_snoring", 0, 1, G::FX1}, {"sound_owl_click", 0, 1, G::FX1}, {"sound_owl_jump", 0.4, 0.8f, G::FX1},
        {"sound_penguin", 0.45, 1, G::FX1}, {"sound_pig", 0.6, 1, G::FX1}, {"sound_owl_jump", 0.7, 0.5f, G::FX1},
        {"sound_elephant_awakened", 0.8, 1, G::FX1}, {"sound_elephant_cry", 1.1, 1, G::FX1},
        {"sound_cow_crazy", 1.2, 1, G::FX1}}},
      {"the wheel and its prize",
       "music",
       {{"button_2", 0, 0.5f, G::FXUI}, {"spin", 0, 1, G::FX1}, {"spinFinish", 4.1, 1, G::FX1},
        {"reward", 4.6, 1, G::FX1}, {"award", 4.7, 1, G::FX1}, {"ui_award", 4.8, 1, G::FX1},
        {"MoveIn", 4.8, 0.3f, G::FX2}}},
  };
  Decoder dec;
  ASSERT_TRUE(dec.ok()) << Mix_GetError();
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    std::vector<float> mix = dec.Load(ClipPath(m.music));
    ASSERT_FALSE(mix.empty());
    mix.resize(std::min(mix.size(), size_t(8 * kRate * 2)));
    for (float& x : mix) x *= musicGain;
    for (const Cue& c : m.cues) {
      const std::vector<float> pcm = dec.Load(ClipPath(c.clip));
      ASSERT_FALSE(pcm.empty()) << c.clip;
      const float gain = c.volume * mixer.ChainGain(c.group);
      const size_t start = size_t(c.at * kRate) * 2;
      for (size_t i = 0; i < pcm.size() && start + i < mix.size(); ++i) mix[start + i] += pcm[i] * gain;
    }
    EXPECT_LT(Db(Peak(mix)), -0.3);
    RecordProperty(m.what, std::to_string(Db(Peak(mix))));
  }
}

}  // namespace
