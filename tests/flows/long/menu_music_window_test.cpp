// The game in a real window under Xvfb, its sound going to SDL's disk audio driver: the menu's
// music is heard within a quarter of a second of the first frame on screen. The disk driver
// writes at the pace of a sound card, so a sample's place in the file is its moment in time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/WindowTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qe::windowtest::Child;
using qe::windowtest::InPath;

namespace {

constexpr int kRate = 44100;        // the game's device: 44.1 kHz, stereo, 16-bit
constexpr size_t kFrameBytes = 4;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t SizeOf(const fs::path& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : size_t(n);
}

// Sample frame of the first sound above a whisper (-50 dBFS), or -1 while there is none.
long FirstSound(const std::string& raw) {
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    const int16_t s = int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1])) << 8);
    if (std::abs(int(s)) > 100) return long(i / kFrameBytes);
  }
  return -1;
}

TEST(MenuMusicWindow, TheMenuMusicStartsWithinAQuarterSecondOfTheFirstFrame) {
  if (!InPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  const std::string binary = std::string(QUILLORY_BINARY_DIR) + "/quillory";
  ASSERT_TRUE(fs::exists(binary)) << binary;
  std::string tmpl = (fs::temp_directory_path() / "quillory-music-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } cleanup{dir};

  qe::windowtest::Xvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start";
  const fs::path raw = dir / "out.raw", log = dir / "game.log";
  // No SDL_DISKAUDIODELAY: the driver then waits one buffer's length between buffers, as a card would.
  Child game({binary, "--assets", QUILLORY_ASSETS, "--save-dir", (dir / "save").string(), "--window", "960x540"},
             {"DISPLAY=" + xvfb.display(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw.string(),
              "QUILLORY_FIRST_FRAME_MARK=1", "ASAN_OPTIONS=detect_leaks=0"},
             log.string());

  // Where the sound file stands when the first frame shows (polled closely: one buffer is 23 ms).
  size_t atFirstFrame = 0;
  const auto limit = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < limit && game.running()) {
    if (ReadAll(log).find("first frame drawn") != std::string::npos) {
      atFirstFrame = SizeOf(raw);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(game.running()) << ReadAll(log);
  ASSERT_NE(ReadAll(log).find("first frame drawn"), std::string::npos) << ReadAll(log);

  // Then wait for the music, and a second more of it.
  long first = -1;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until && (first = FirstSound(ReadAll(raw))) < 0)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(first, 0) << "no sound within 10 s of the first frame\n" << ReadAll(log);
  const double late = double(first - long(atFirstFrame / kFrameBytes)) / kRate;
  RecordProperty("music_after_first_frame_ms", std::to_string(int(late * 1000)));
  EXPECT_LE(late, 0.25) << "the music began " << late << " s after the first frame";

  // It is the music and it goes on: sound over most of the next second.
  std::this_thread::sleep_for(1200ms);
  const std::string all = ReadAll(raw);
  int loudBlocks = 0;
  const size_t block = kRate / 10 * kFrameBytes;
  for (int b = 0; b < 10; ++b) {
    const size_t from = size_t(first) * kFrameBytes + size_t(b) * block;
    if (from + block > all.size()) break;
    if (FirstSound(all.substr(from, block)) >= 0) ++loudBlocks;
  }
  EXPECT_GE(loudBlocks, 9) << "the music does not go on";
  EXPECT_TRUE(game.running()) << ReadAll(log);
  game.Stop();
}

}  // namespace
