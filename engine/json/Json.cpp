/*
 * Wraps a JSON tree in small read-only values that pair shared ownership of the whole tree with a
 * pointer to one place in it. Looking up a member or element yields another such value, which
 * keeps the tree alive by itself. A missing member, an index past the end or a wrong type gives a
 * null value or a fallback, so lookups can be chained without checks in between.
 */
#include "engine/json/Json.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FileText.h"

namespace qe {

// Stands in for absent places, so node_ can be dereferenced without a null check.
static const nlohmann::json& Null() {
  static const nlohmann::json n;
  return n;
}

JsonValue::JsonValue() : node_(&Null()) {}

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error) {
  auto root = std::make_shared<nlohmann::json>(nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
  if (root->is_discarded()) {
    if (error) *error = "not JSON";
    return std::nullopt;
  }
  // Taken before the move below, which empties root.
  const nlohmann::json* node = root.get();
  return JsonValue(std::move(root), node);
}

JsonValue JsonValue::Adopt(nlohmann::json&& root) {
  auto shared = std::make_shared<nlohmann::json>(std::move(root));
  const nlohmann::json* node = shared.get();
  return JsonValue(std::move(shared), node);
}

std::optional<JsonValue> JsonValue::ParseFile(const std::string& path, std::string* error) {
  std::string text, why;
  if (!ReadFileText(path, text, &why)) {
    if (error) *error = "cannot read " + path + ": " + why;
    return std::nullopt;
  }
  return Parse(text, error);
}

JsonValue JsonValue::operator[](std::string_view key) const {
  if (!node_->is_object()) return {};
  auto it = node_->find(key);
  return it == node_->end() ? JsonValue() : JsonValue(root_, &*it);
}
JsonValue JsonValue::operator[](size_t index) const {
  if (!node_->is_array() || index >= node_->size()) return {};
  return JsonValue(root_, &(*node_)[index]);
}
// The library gives a scalar size 1; here it counts as 0.
size_t JsonValue::Count() const { return node_->is_object() || node_->is_array() ? node_->size() : 0; }
// Keys come in sorted order, not file order, because the library's default object is a sorted map.
std::vector<std::string> JsonValue::Keys() const {
  std::vector<std::string> keys;
  if (node_->is_object())
    for (auto it = node_->begin(); it != node_->end(); ++it) keys.push_back(it.key());
  return keys;
}
// True also for a member whose value is null, which operator[] can't tell from an absent one.
bool JsonValue::Has(std::string_view key) const { return node_->is_object() && node_->contains(key); }
bool JsonValue::IsNull() const { return node_->is_null(); }
bool JsonValue::IsObject() const { return node_->is_object(); }
bool JsonValue::IsArray() const { return node_->is_array(); }
bool JsonValue::IsString() const { return node_->is_string(); }
bool JsonValue::IsNumber() const { return node_->is_number(); }
bool JsonValue::IsBool() const { return node_->is_boolean(); }
std::string JsonValue::AsString(std::string_view fallback) const {
  return node_->is_string() ? node_->get<std::string>() : std::string(fallback);
}
double JsonValue::AsNumber(double fallback) const { return node_->is_number() ? node_->get<double>() : fallback; }
int JsonValue::AsInt(int fallback) const {
  if (!node_->is_number()) return fallback;
  const double d = node_->get<double>();
  // Checked before the cast, which is undefined outside int's range. Inside it the fraction is
  // cut: 3.9 gives 3, while 3000000000 gives the fallback.
  return d >= -2147483648.0 && d <= 2147483647.0 ? int(d) : fallback;
}
bool JsonValue::AsBool(bool fallback) const { return node_->is_boolean() ? node_->get<bool>() : fallback; }
// A string comes back bare, without quotes. For other values, the replace handler substitutes
// invalid UTF-8 where dump would otherwise throw.
std::string JsonValue::ToString() const { return node_->is_string() ? node_->get<std::string>() : node_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }
std::string JsonValue::Dump(int indent) const {
  return node_->dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}
const nlohmann::json& JsonValue::raw() const { return *node_; }

}  // namespace qe
