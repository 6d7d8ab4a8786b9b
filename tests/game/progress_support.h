#pragma once
// Helpers of the progress, timer and achievement tests: a store that knows which keys it
// holds, a facade fixture bound to it, log capture, and a temporary save folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "support/TempFolder.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/WallClock.h"

namespace progress_test {

inline int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
  return (qe::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1'000'000LL;
}

// A memory store that also keeps the set of its keys, so a test can say which keys exist.
class RecordingStore final : public qe::KeyValueStore {
 public:
  RecordingStore() : inner_(qe::MakeMemoryStore()) {}

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const override { return inner_->GetInt(key, fallback); }
  float GetFloat(std::string_view key, float fallback = 0) const override { return inner_->GetFloat(key, fallback); }
  std::string GetString(std::string_view key, std::string_view fallback = {}) const override {
    return inner_->GetString(key, fallback);
  }
  void SetInt(std::string_view key, int32_t value) override {
    keys_.emplace(key);
    ++writes_;
    inner_->SetInt(key, value);
  }
  void SetFloat(std::string_view key, float value) override {
    keys_.emplace(key);
    ++writes_;
    inner_->SetFloat(key, value);
  }
  void SetString(std::string_view key, std::string_view value) override {
    keys_.emplace(key);
    ++writes_;
    inner_->SetString(key, value);
  }
  bool HasKey(std::string_view key) const override { return inner_->HasKey(key); }
  void DeleteKey(std::string_view key) override {
    keys_.erase(std::string(key));
    inner_->DeleteKey(key);
  }
  void DeleteAll() override {
    keys_.clear();
    inner_->DeleteAll();
  }
  void CommitFrame() override {}
  void Save() override {}

  const std::set<std::string>& keys() const { return keys_; }
  int writes() const { return writes_; }

 private:
  std::unique_ptr<qe::KeyValueStore> inner_;
  std::set<std::string> keys_;
  int writes_ = 0;
};

// Binds a recording store, a manual clock and a culture for the facade; unbinds afterwards.
class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qe::PlayerPrefs::Bind(&store);
    qe::Clock::Bind(&clock);
    qe::Culture::SetCurrent(qe::Culture::Named("en_US.UTF-8"));
  }
  void TearDown() override {
    qe::PlayerPrefs::Bind(nullptr);
    qe::Clock::Bind(nullptr);
    qe::Culture::ResetCurrent();
  }
  RecordingStore store;
  qe::ManualWallClock clock{Utc(2027, 1, 2, 13, 4, 5)};
};

// Takes every log line while alive.
class LogCapture {
 public:
  LogCapture() {
    qe::Log::SetSink([this](qe::LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); });
    qe::Log::SetEcho(false);
  }
  ~LogCapture() {
    qe::Log::SetSink(nullptr);
    qe::Log::SetEcho(true);
  }
  int Count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines) n += l.text == text;
    return n;
  }
  int Warnings() const {
    int n = 0;
    for (const auto& l : lines) n += l.level == qe::LogLevel::Warning;
    return n;
  }
  struct Line {
    qe::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines;
};

// Folders named after this suite, to tell them apart in the temp folder.
class TempFolder : public test_support::TempFolder {
 public:
  TempFolder() : test_support::TempFolder("quillory-progress", ::testing::TempDir()) {
    if (path().empty()) ADD_FAILURE() << "could not make a temporary folder";
  }
};

}  // namespace progress_test
