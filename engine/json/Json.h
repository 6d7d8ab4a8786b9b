#pragma once
// A read-only JSON tree: member by name, element by index, count, text form. A missing member
// or index reads as null; reading a value of another type gives the fallback. Never throws.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace qe {

class JsonValue {
 public:
  JsonValue();
  static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr);
  static std::optional<JsonValue> ParseFile(const std::string& path, std::string* error = nullptr);
  // Takes over a tree parsed elsewhere (the checking reader parses with its own callback).
  static JsonValue Adopt(nlohmann::json&& root);

  JsonValue operator[](std::string_view key) const;
  JsonValue operator[](size_t index) const;
  size_t Count() const;  // members of an object or elements of an array
  std::vector<std::string> Keys() const;
  bool Has(std::string_view key) const;

  bool IsNull() const;
  bool IsObject() const;
  bool IsArray() const;
  bool IsString() const;
  bool IsNumber() const;
  bool IsBool() const;

  std::string AsString(std::string_view fallback = {}) const;
  double AsNumber(double fallback = 0) const;
  int AsInt(int fallback = 0) const;
  bool AsBool(bool fallback = false) const;
  // The text form: a string's own text, or the JSON text of anything else.
  std::string ToString() const;
  std::string Dump(int indent = -1) const;

  const nlohmann::json& raw() const;

 private:
  JsonValue(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node) : root_(std::move(root)), node_(node) {}
  std::shared_ptr<const nlohmann::json> root_;
  const nlohmann::json* node_;
};

}  // namespace qe
