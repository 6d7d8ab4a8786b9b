// Writes placeholder clips: one short, recognisably different tone per clip name, and a
// looping arpeggio for every name that starts with "music". Until the real sounds arrive, the
// game plays these, and each event can still be told apart by ear.
//
//   synth_sounds [--out DIR] [--force] [NAME...]
//
// Without names it writes every clip the game asks for. Existing files are kept unless
// --force is given, so real sounds are never overwritten.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/WavWriter.h"

namespace {

constexpr int kRate = 22050;

const char* const kGameClips[] = {
    // music
    "music", "musicMenu", "musicForest", "musicDesert", "musicIsland", "musicWinter", "musicHalloween", "musicMoon",
    // screens and clicks
    "MoveIn", "MoveOut", "Button1", "Button2", "button_1", "button_2",
    // rewards and results
    "reward", "award", "ui_award", "Star", "win", "Coin", "coinsRewardShower", "passed", "spin", "spinFinish",
    "sound_locked",
    // animals
    "sound_giraffe", "sound_owl_click", "sound_owl_jump", "sound_penguin", "sound_pig", "sound_elephant_awakened",
    "sound_elephant_cry", "sound_snoring", "sound_cow_crazy", "sound_cow_normal", "sound_zebra",
};

// FNV-1a: the same name gives the same sound on every machine.
uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Notes of a major pentatonic scale over three octaves from A3.
double Note(uint32_t index) {
  static const int kSteps[] = {0, 2, 4, 7, 9};
  const int semitones = kSteps[index % 5] + 12 * static_cast<int>((index / 5) % 3);
  return 220.0 * std::pow(2.0, semitones / 12.0);
}

// What makes two placeholders sound different; main keeps them apart within one run.
struct Voice {
  uint32_t note, shape, length;
  bool operator<(const Voice& o) const {
    return note != o.note ? note < o.note : shape != o.shape ? shape < o.shape : length < o.length;
  }
};
Voice EffectVoice(uint32_t h) { return {h % 15, (h >> 8) % 3, (h >> 12) % 6}; }
Voice MusicVoice(uint32_t h) { return {h % 5, (h >> 4) % 4, 0}; }

std::vector<int16_t> Effect(uint32_t h) {
  const Voice v = EffectVoice(h);
  qe::Tone tone;
  tone.sampleRate = kRate;
  tone.frequency = Note(v.note);
  // Up, down or level, so neighbours in pitch still differ.
  tone.endFrequency = v.shape == 0 ? tone.frequency * 1.5 : v.shape == 1 ? tone.frequency / 1.5 : 0;
  tone.seconds = 0.12 + 0.06 * static_cast<double>(v.length);
  tone.amplitude = 0.45;
  tone.attackSeconds = 0.005;
  tone.releaseSeconds = tone.seconds * 0.5;
  return qe::RenderTone(tone);
}

std::vector<int16_t> Music(uint32_t h) {
  // Four bars of a four-note arpeggio; the loop point falls between two notes.
  const Voice v = MusicVoice(h);
  std::vector<int16_t> out;
  static const uint32_t kChords[4][4] = {{0, 2, 4, 7}, {3, 5, 7, 10}, {1, 3, 5, 8}, {2, 4, 6, 9}};
  const uint32_t root = v.note;
  for (int bar = 0; bar < 4; ++bar) {
    for (int beat = 0; beat < 4; ++beat) {
      qe::Tone tone;
      tone.sampleRate = kRate;
      tone.frequency = Note(root + kChords[(bar + v.shape) % 4][beat]);
      tone.seconds = 0.25;
      tone.amplitude = 0.3;
      tone.attackSeconds = 0.01;
      tone.releaseSeconds = 0.2;
      const std::vector<int16_t> note = qe::RenderTone(tone);
      out.insert(out.end(), note.begin(), note.end());
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir = "assets/audio";
  bool force = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      outDir = argv[++i];
    } else if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: %s [--out DIR] [--force] [NAME...]\n", argv[0]);
      return 2;
    } else {
      names.emplace_back(argv[i]);
    }
  }
  if (names.empty()) names.assign(std::begin(kGameClips), std::end(kGameClips));

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  int written = 0, kept = 0, failed = 0;
  std::set<Voice> taken;
  for (const std::string& name : names) {
    // Rehash a name whose sound is already taken in this run, so every clip stays distinct.
    const bool music = name.rfind("music", 0) == 0;
    uint32_t h = Hash(name);
    for (uint32_t salt = 1; !taken.insert(music ? MusicVoice(h) : EffectVoice(h)).second && salt < 64; ++salt)
      h = Hash(name + "#" + std::to_string(salt));
    const std::filesystem::path base = std::filesystem::path(outDir) / name;
    const std::string wav = base.string() + ".wav";
    if (!force && (std::filesystem::exists(wav) || std::filesystem::exists(base.string() + ".ogg"))) {
      ++kept;
      continue;
    }
    if (qe::WriteWav16(wav, music ? Music(h) : Effect(h), kRate, 1)) {
      ++written;
    } else {
      std::fprintf(stderr, "synth_sounds: cannot write %s\n", wav.c_str());
      ++failed;
    }
  }
  std::printf("synth_sounds: %d written, %d kept, %d failed in %s\n", written, kept, failed, outDir.c_str());
  return failed ? 1 : 0;
}
