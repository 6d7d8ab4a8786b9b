#pragma once
// The in-memory copy every store backend serves reads from, plus the ordered log of writes
// not yet handed to the backend. Invariant: what the backend holds, with the pending log
// applied in order, equals the memory copy.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/store/KeyValueStore.h"

namespace qe {

class PrefsMirror : public KeyValueStore {
 public:
  // The variant's index is the stored type: 0 int32, 1 float, 2 string.
  using Value = std::variant<int32_t, float, std::string>;

  struct Op {
    enum class Kind : uint8_t { Set, Delete, DeleteAll };
    Kind kind;
    std::string key;  // empty for DeleteAll
    Value value;      // Set only
  };

  // keepLog false: writes change memory only (the memory-only store has nowhere to send them).
  explicit PrefsMirror(bool keepLog) : keepLog_(keepLog) {}

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const override;
  float GetFloat(std::string_view key, float fallback = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;

  // Null when the key is missing.
  const Value* Find(std::string_view key) const;
  size_t Size() const { return values_.size(); }

 protected:
  // Filling memory from the backend at open: not logged.
  void Load(std::string key, Value value);
  void ClearMemory();

  const std::vector<Op>& Pending() const { return pending_; }
  void ClearPending() { pending_.clear(); }

  // Every entry in key order (so a rewritten file does not depend on hash order).
  void ForEachSorted(const std::function<void(const std::string&, const Value&)>& visit) const;

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };

  void Set(std::string_view key, Value value);

  // Heterogeneous lookup: a read with a string_view never builds a std::string.
  std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
  std::vector<Op> pending_;
  bool keepLog_;
};

}  // namespace qe
