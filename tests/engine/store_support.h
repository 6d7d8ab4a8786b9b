#pragma once
// Helpers shared by the store tests: a temporary save folder, log capture, raw file access.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "support/TempFolder.h"

namespace store_test {

// Folders named after this suite, to tell them apart in the temp folder.
class TempFolder : public test_support::TempFolder {
 public:
  TempFolder() : test_support::TempFolder("quillory-store", ::testing::TempDir()) {
    if (path().empty()) ADD_FAILURE() << "could not make a temporary folder";
  }
};

// Takes every log line while alive and keeps them off the console.
class LogCapture {
 public:
  struct Line {
    qe::LogLevel level;
    std::string text;
  };
  LogCapture() {
    qe::Log::SetSink([this](qe::LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); });
    qe::Log::SetEcho(false);
  }
  ~LogCapture() {
    qe::Log::SetSink(nullptr);
    qe::Log::SetEcho(true);
  }
  int Count(qe::LogLevel level) const {
    int n = 0;
    for (const Line& line : lines_) n += line.level == level;
    return n;
  }
  std::string All() const {
    std::string all;
    for (const Line& line : lines_) all += line.text + "\n";
    return all;
  }

 private:
  std::vector<Line> lines_;
};

inline std::string ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs fixed SQL on the file through a connection of its own; returns the first column of
// the first row ("" when none) or "error: ..." .
inline std::string RawQuery(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    result = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return result;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      result = text ? reinterpret_cast<const char*>(text) : "";
      while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      }
    }
  }
  if (rc != SQLITE_DONE) result = std::string("error: ") + sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

inline bool Exists(const std::string& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

}  // namespace store_test
