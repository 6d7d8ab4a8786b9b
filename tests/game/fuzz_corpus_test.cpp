// Every input the fuzzers keep (the small corpus of each target, and every input that ever
// crashed one, in fuzz/corpus/TARGET and fuzz/crashers/TARGET) runs through the same entry
// points in the normal build, so the faults they found stay fixed without clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/Targets.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(FuzzCorpus, EveryKeptInputRunsThroughItsTargetWithoutACrash) {
  const fs::path root = fs::path(QUILLORY_ASSETS).parent_path() / "fuzz";
  int inputs = 0;
  for (const char* kind : {"corpus", "crashers"}) {
    if (!fs::exists(root / kind)) continue;
    for (const auto& target : fs::directory_iterator(root / kind)) {
      if (!target.is_directory()) continue;
      fuzz::Target run = fuzz::TargetNamed(target.path().filename().string());
      ASSERT_NE(run, nullptr) << "no fuzz target named " << target.path().filename();
      for (const auto& input : fs::directory_iterator(target.path())) {
        if (!input.is_regular_file()) continue;
        SCOPED_TRACE(input.path().string());
        const std::vector<uint8_t> bytes = Bytes(input.path());
        EXPECT_EQ(run(bytes.data(), bytes.size()), 0);
        ++inputs;
      }
    }
  }
  EXPECT_GT(inputs, 0);
  RecordProperty("inputs", inputs);
}

}  // namespace
