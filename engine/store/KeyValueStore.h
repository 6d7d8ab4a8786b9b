#pragma once
// The player's persistent preferences: int32, float and string values by key.
// Every value lives in memory; writes reach memory at once and are committed by the
// backend at the end of each frame that wrote something (CommitFrame), and durably on
// pause and quit (Save). A missing key, or a key holding another type, reads 0 or "".
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qe {

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  virtual int32_t GetInt(std::string_view key, int32_t fallback = 0) const = 0;
  virtual float GetFloat(std::string_view key, float fallback = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;

  // End of a frame: commit this frame's writes in one transaction (nothing when none).
  virtual void CommitFrame() = 0;
  // Pause and quit: commit durably.
  virtual void Save() = 0;
};

// For tests: memory only.
std::unique_ptr<KeyValueStore> MakeMemoryStore();
// The SQLite file "prefs.db" in `dir` (created when missing). A damaged file is moved aside
// with a logged error and the store starts empty; never throws, never returns null.
std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& dir);

}  // namespace qe
