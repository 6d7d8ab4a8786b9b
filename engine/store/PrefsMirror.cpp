/*
 * Serves preference reads from a hash map and records changes in an ordered log for a backend to
 * replay. The typed setters all pass through Set, which updates memory first and then logs,
 * skipping values that are already stored. Deletes follow the same pattern, while Load and
 * ClearMemory change memory without logging an operation.
 */
#include "engine/store/PrefsMirror.h"

#include <algorithm>
#include <bit>

namespace qe {
namespace {

// Same type and same bits: -0.0f differs from 0.0f, and a NaN equals itself.
bool SameValue(const PrefsMirror::Value& a, const PrefsMirror::Value& b) {
  if (a.index() != b.index()) return false;
  // A plain == would treat -0.0f as 0.0f and lose that change, and would find a stored NaN
  // different every time and log it again.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

}  // namespace

// The pointer stays good until the entry is erased; a later Set on the same key changes the value
// behind it.
const PrefsMirror::Value* PrefsMirror::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t PrefsMirror::GetInt(std::string_view key, int32_t fallback) const {
  const Value* v = Find(key);
  const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
  return i ? *i : fallback;
}

float PrefsMirror::GetFloat(std::string_view key, float fallback) const {
  const Value* v = Find(key);
  const float* f = v ? std::get_if<float>(v) : nullptr;
  return f ? *f : fallback;
}

std::string PrefsMirror::GetString(std::string_view key, std::string_view fallback) const {
  const Value* v = Find(key);
  const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string(fallback);
}

// Ignores the type: a key holding a string is present here while GetInt on it still returns the
// fallback.
bool PrefsMirror::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

// The index fixes the stored type explicitly; it must match the order of the alternatives in
// Value.
void PrefsMirror::SetInt(std::string_view key, int32_t value) { Set(key, Value(std::in_place_index<0>, value)); }
void PrefsMirror::SetFloat(std::string_view key, float value) { Set(key, Value(std::in_place_index<1>, value)); }
void PrefsMirror::SetString(std::string_view key, std::string_view value) {
  Set(key, Value(std::in_place_index<2>, value));
}

// A change of type counts as a change, so int 1 followed by float 1 is stored and logged.
void PrefsMirror::Set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Code that stores the same flag every frame must not cost a commit every frame.
    if (SameValue(it->second, value)) return;
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  // Moves the value, so this must come after memory has taken its copy.
  if (keepLog_) pending_.push_back(Op{Op::Kind::Set, std::string(key), std::move(value)});
}

void PrefsMirror::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // Deleting a missing key logs nothing.
  if (it == values_.end()) return;
  values_.erase(it);
  if (keepLog_) pending_.push_back(Op{Op::Kind::Delete, std::string(key), {}});
}

void PrefsMirror::DeleteAll() {
  values_.clear();
  if (!keepLog_) return;
  // Everything logged before is erased anyway; what follows in this frame stays after it.
  pending_.clear();
  // Logged even when memory was already empty. Set a, DeleteAll, Set b leaves DeleteAll, Set b.
  pending_.push_back(Op{Op::Kind::DeleteAll, {}, {}});
}

void PrefsMirror::Load(std::string key, Value value) { values_.insert_or_assign(std::move(key), std::move(value)); }

// Drops the pending log too, without recording a DeleteAll for the backend.
void PrefsMirror::ClearMemory() {
  values_.clear();
  pending_.clear();
}

void PrefsMirror::ForEachSorted(const std::function<void(const std::string&, const Value&)>& visit) const {
  // Sorts pointers to avoid copying entries; `visit` must not erase any, or the remaining pointers
  // dangle.
  std::vector<const std::pair<const std::string, Value>*> entries;
  entries.reserve(values_.size());
  for (const auto& entry : values_) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (const auto* entry : entries) visit(entry->first, entry->second);
}

}  // namespace qe
