/*
 * Parses JSON text into a tree and hands out nodes that check a value's type and range as it is
 * read. A reader and its nodes share one fault list, so a bad value found deep in the tree shows
 * up in the reader's count. Indexing a node extends its path, which goes into the message when a
 * check fails. Optional reads answer null with their fallback, required ones with a fault. Text
 * that cannot be parsed, or that repeats a key within an object, leaves the reader with a null
 * root.
 */
#include "engine/json/DataReader.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/FileText.h"

namespace qe {

namespace {

// Duplicated keys: the JSON library keeps the last one silently, so the parser callback
// notes the first duplicate and the file is refused.
struct Parsed {
  nlohmann::json tree;
  std::string duplicate;
};

Parsed ParseChecked(std::string_view text) {
  Parsed out;
  // One set of keys per object still open, innermost last, so {"a":{"a":1}} passes while
  // {"a":1,"a":2} reports "a".
  std::vector<std::set<std::string>> seen;
  auto cb = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) {
      seen.emplace_back();
    } else if (event == E::object_end) {
      if (!seen.empty()) seen.pop_back();
    } else if (event == E::key && !seen.empty() && out.duplicate.empty() && parsed.is_string()) {
      if (!seen.back().insert(parsed.get<std::string>()).second) out.duplicate = parsed.get<std::string>();
    }
    return true;
  };
  // With exceptions off, bad text comes back as a discarded value, which FromText tests first.
  out.tree = nlohmann::json::parse(text.begin(), text.end(), cb, false);
  return out;
}

}  // namespace

DataReader DataReader::FromText(std::string label, std::string_view text) {
  DataReader r;
  r.file_ = std::make_shared<const std::string>(std::move(label));
  Parsed parsed = ParseChecked(text);
  if (parsed.tree.is_discarded()) {
    r.Fault("not JSON");
    return r;
  }
  // The tree is dropped here, so parsed() stays false and root() is a null node, just as for text
  // that isn't JSON.
  if (!parsed.duplicate.empty()) {
    r.Fault("key \"" + parsed.duplicate + "\" appears twice");
    return r;
  }
  r.root_ = JsonValue::Adopt(std::move(parsed.tree));
  r.parsed_ = true;
  return r;
}

DataReader DataReader::FromFile(std::string label, const std::string& path) {
  std::string text, why;
  if (!ReadFileText(path, text, &why)) {
    DataReader r;
    r.file_ = std::make_shared<const std::string>(std::move(label));
    r.Fault(why);
    return r;
  }
  return FromText(std::move(label), text);
}

// Passes the shared pointers on, so a node still works after its reader is gone.
DataNode DataReader::root() const { return DataNode(faults_, file_, root_, ""); }

void DataReader::Fault(std::string_view what) { faults_->push_back(*file_ + ": " + std::string(what)); }

// A missing member still gets its full path, so a later fault can name it: "states", then 2, then
// "length" gives "states[2]/length".
DataNode DataNode::operator[](std::string_view key) const {
  return DataNode(faults_, file_, value_[key], path_.empty() ? std::string(key) : path_ + "/" + std::string(key));
}
DataNode DataNode::operator[](size_t index) const {
  return DataNode(faults_, file_, value_[index], path_ + "[" + std::to_string(index) + "]");
}
DataNode DataNode::Named(std::string path) const { return DataNode(faults_, file_, value_, std::move(path)); }

bool DataNode::Fault(std::string_view what) const {
  faults_->push_back(*file_ + ": " + (path_.empty() ? std::string() : path_ + ": ") + std::string(what));
  return false;
}

std::string DataNode::Describe() const {
  const nlohmann::json& j = value_.raw();
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "nothing";
    case nlohmann::json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string: {
      std::string s = j.get<std::string>();
      if (s.size() > 40) s = s.substr(0, 40) + "...";
      return "the string \"" + s + "\"";
    }
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    default: return "the number " + j.dump();
  }
}

// Whole floats count, so 3.0 passes and 3.5 fails. The float limits sit a little inside the int64
// range (about 9.223e18), which keeps RequireInteger's cast from overflowing.
bool DataNode::IsInteger() const {
  const nlohmann::json& j = value_.raw();
  // The library reports unsigned values as integers too, and those above INT64_MAX don't fit an
  // int64.
  if (j.is_number_integer()) return !j.is_number_unsigned() || j.get<uint64_t>() <= uint64_t(INT64_MAX);
  if (!j.is_number_float()) return false;
  const double d = j.get<double>();
  return std::isfinite(d) && std::floor(d) == d && d >= -9.2e18 && d <= 9.2e18;
}

std::string DataNode::String(std::string_view fallback) const {
  if (value_.IsNull()) return std::string(fallback);
  if (!value_.IsString()) {
    Fault("expected a string, found " + Describe());
    return std::string(fallback);
  }
  return value_.AsString();
}

double DataNode::Number(double fallback, double lo, double hi) const {
  if (value_.IsNull()) return fallback;
  // RequireNumber records the fault. The fallback itself isn't held to [lo, hi], so it may lie
  // outside the range.
  auto v = RequireNumber(lo, hi);
  return v ? *v : fallback;
}

int64_t DataNode::Integer(int64_t fallback, int64_t lo, int64_t hi) const {
  if (value_.IsNull()) return fallback;
  auto v = RequireInteger(lo, hi);
  return v ? *v : fallback;
}

bool DataNode::Bool(bool fallback) const {
  if (value_.IsNull()) return fallback;
  if (!value_.IsBool()) {
    Fault("expected true or false, found " + Describe());
    return fallback;
  }
  return value_.AsBool();
}

std::optional<std::string> DataNode::RequireString() const {
  if (!value_.IsString()) {
    Fault(value_.IsNull() ? "missing (expected a string)" : "expected a string, found " + Describe());
    return std::nullopt;
  }
  return value_.AsString();
}

// Words the limits for a message and leaves out an open end: 0 and 3600 give " in 0..3600", 0 and
// the default upper limit give " >= 0". The 9.2e18 tests catch the int64 defaults, which arrive
// here as doubles.
static std::string RangeText(double lo, double hi) {
  auto num = [](double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  const bool anyLo = lo <= -std::numeric_limits<double>::max() || lo <= -9.2e18;
  const bool anyHi = hi >= std::numeric_limits<double>::max() || hi >= 9.2e18;
  if (anyLo && anyHi) return "";
  if (anyLo) return " <= " + num(hi);
  if (anyHi) return " >= " + num(lo);
  return " in " + num(lo) + ".." + num(hi);
}

std::optional<double> DataNode::RequireNumber(double lo, double hi) const {
  if (!value_.IsNumber()) {
    Fault(value_.IsNull() ? "missing (expected a number)" : "expected a number, found " + Describe());
    return std::nullopt;
  }
  const double d = value_.AsNumber();
  if (!std::isfinite(d) || d < lo || d > hi) {
    Fault("expected a number" + RangeText(lo, hi) + ", found " + Describe());
    return std::nullopt;
  }
  return d;
}

std::optional<int64_t> DataNode::RequireInteger(int64_t lo, int64_t hi) const {
  if (!IsInteger()) {
    Fault(value_.IsNull() ? "missing (expected a whole number)" : "expected a whole number, found " + Describe());
    return std::nullopt;
  }
  const nlohmann::json& j = value_.raw();
  // Stored integers are read directly, since a double would round large ones: 2^53 + 1 would
  // become 2^53.
  const int64_t v = j.is_number_integer() ? j.get<int64_t>() : static_cast<int64_t>(j.get<double>());
  if (v < lo || v > hi) {
    Fault("expected a whole number" + RangeText(double(lo), double(hi)) + ", found " + Describe());
    return std::nullopt;
  }
  return v;
}

// False has two meanings: an absent optional list records nothing, while a wrong type or an absent
// required list leaves a fault. The fault count tells them apart.
bool DataNode::ExpectList(bool required) const {
  if (value_.IsArray()) return true;
  if (value_.IsNull() && !required) return false;
  return Fault(value_.IsNull() ? "missing (expected a list)" : "expected a list, found " + Describe());
}

bool DataNode::ExpectObject(bool required) const {
  if (value_.IsObject()) return true;
  if (value_.IsNull() && !required) return false;
  return Fault(value_.IsNull() ? "missing (expected an object)" : "expected an object, found " + Describe());
}

}  // namespace qe
