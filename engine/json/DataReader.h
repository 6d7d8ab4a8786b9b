#pragma once
// The checking reader every data file goes through (scenes, prefabs, animations, scripts, and
// any reader added later). It never throws: a fault is one line "file: path: what is wrong"
// (path like "states[2]/length"), kept in the reader, and the caller refuses the object or
// step it was reading. A missing optional member reads its fallback without a fault; a member
// of the wrong type, a number out of range or a duplicated key is a fault.
//
//   qe::DataReader r = qe::DataReader::FromFile("animations/Owl.json", path);
//   qe::DataNode state = r.root()["states"][0];
//   const size_t before = r.faultCount();
//   double length = state["length"].Number(0, 0, 3600);
//   if (r.faultCount() != before) ...refuse the state (r.faults().back() says why)
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/Json.h"

namespace qe {

class DataReader;

// A place in a data file: its value and its path from the root.
class DataNode {
 public:
  DataNode operator[](std::string_view key) const;  // a missing member is a null node
  DataNode operator[](size_t index) const;
  bool Has(std::string_view key) const { return value_.Has(key); }
  size_t Count() const { return value_.Count(); }
  std::vector<std::string> Keys() const { return value_.Keys(); }
  bool IsNull() const { return value_.IsNull(); }
  bool IsObject() const { return value_.IsObject(); }
  bool IsArray() const { return value_.IsArray(); }
  bool IsString() const { return value_.IsString(); }
  bool IsNumber() const { return value_.IsNumber(); }
  bool IsBool() const { return value_.IsBool(); }
  // A whole number that fits an int64 (3 and 3.0 are, 3.5 is not).
  bool IsInteger() const;

  // Typed reads: null (absent) gives the fallback quietly; another type, or a number outside
  // [lo, hi], records a fault and gives the fallback.
  std::string String(std::string_view fallback = {}) const;
  double Number(double fallback = 0, double lo = -std::numeric_limits<double>::max(),
                double hi = std::numeric_limits<double>::max()) const;
  int64_t Integer(int64_t fallback = 0, int64_t lo = std::numeric_limits<int64_t>::min(),
                  int64_t hi = std::numeric_limits<int64_t>::max()) const;
  bool Bool(bool fallback = false) const;
  // Required reads: absent is a fault too.
  std::optional<std::string> RequireString() const;
  std::optional<double> RequireNumber(double lo = -std::numeric_limits<double>::max(),
                                      double hi = std::numeric_limits<double>::max()) const;
  std::optional<int64_t> RequireInteger(int64_t lo = std::numeric_limits<int64_t>::min(),
                                        int64_t hi = std::numeric_limits<int64_t>::max()) const;
  // A list (absent is a fault when `required`); gives false after recording the fault.
  bool ExpectList(bool required = true) const;
  bool ExpectObject(bool required = true) const;

  // Records "file: path: what" and returns false, so a check reads `return node.Fault("...")`.
  bool Fault(std::string_view what) const;
  const std::string& path() const { return path_; }
  // The same node under another name in messages ("step 3" instead of "[2]").
  DataNode Named(std::string path) const;
  const JsonValue& value() const { return value_; }

 private:
  friend class DataReader;
  DataNode(std::shared_ptr<std::vector<std::string>> faults, std::shared_ptr<const std::string> file,
           JsonValue value, std::string path)
      : faults_(std::move(faults)), file_(std::move(file)), value_(std::move(value)), path_(std::move(path)) {}
  std::string Describe() const;  // what the value is, for messages

  std::shared_ptr<std::vector<std::string>> faults_;
  std::shared_ptr<const std::string> file_;
  JsonValue value_;
  std::string path_;
};

// One data file. `label` names it in messages ("animations/Owl.json").
class DataReader {
 public:
  static DataReader FromText(std::string label, std::string_view text);
  static DataReader FromFile(std::string label, const std::string& path);

  // False when the file could not be read or is not JSON (the first fault says which).
  bool parsed() const { return parsed_; }
  DataNode root() const;
  const std::string& label() const { return *file_; }
  size_t faultCount() const { return faults_->size(); }
  const std::vector<std::string>& faults() const { return *faults_; }
  // The first fault, or "".
  std::string firstFault() const { return faults_->empty() ? std::string() : faults_->front(); }
  // Records a fault about the whole file.
  void Fault(std::string_view what);

 private:
  DataReader() = default;
  std::shared_ptr<std::vector<std::string>> faults_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<const std::string> file_;
  JsonValue root_;
  bool parsed_ = false;
};

}  // namespace qe
