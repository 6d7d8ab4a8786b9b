#pragma once
// A level's intended solution, kept beside its scene as scenes/NAME.solution (JSON):
//
//   {"solution":   [{"tap": "Owl", "at": 0.5}, {"tap": "Zebra", "at": 1.2}],
//    "threeStars": [...],          // optional: the taps that also take the item in time
//    "idleLoses":  true}           // optional: doing nothing is meant to lose soon
//
// "at" is seconds of game time after the level's first frame; "tap" an object's name or path.
// A side file rather than a component, so the shipped scene holds nothing that only the
// checker reads, and the game never loads it.
#include <string>
#include <vector>

#include "engine/json/Json.h"

namespace levelcheck {

struct Tap {
  std::string object;
  double at = 0;
};
using Plan = std::vector<Tap>;

struct Solution {
  Plan solution;
  Plan threeStars;  // empty: the solution itself
  bool idleLoses = false;
  const Plan& ForThreeStars() const { return threeStars.empty() ? solution : threeStars; }
};

// False with `error` = "where: what is wrong" (the caller puts the file in front).
inline bool ReadPlan(const qe::JsonValue& v, const char* key, Plan& out, std::string* error) {
  out.clear();
  const qe::JsonValue list = v[key];
  if (list.IsNull()) return true;
  if (!list.IsArray()) {
    *error = std::string(key) + ": not a list of taps";
    return false;
  }
  for (size_t i = 0; i < list.Count(); ++i) {
    const qe::JsonValue t = list[i];
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    if (!t.IsObject() || !t["tap"].IsString() || !t["at"].IsNumber()) {
      *error = where + ": a tap needs \"tap\" (an object name) and \"at\" (seconds)";
      return false;
    }
    for (const std::string& k : t.Keys())
      if (k != "tap" && k != "at") {
        *error = where + ": unknown key \"" + k + "\"";
        return false;
      }
    const double at = t["at"].AsNumber(-1);
    if (!(at >= 0 && at <= 600)) {
      *error = where + ": at: must be 0 to 600 seconds";
      return false;
    }
    if (t["tap"].AsString().empty()) {
      *error = where + ": tap: empty object name";
      return false;
    }
    out.push_back({t["tap"].AsString(), at});
  }
  for (size_t i = 1; i < out.size(); ++i)
    if (out[i].at < out[i - 1].at) {
      *error = std::string(key) + "[" + std::to_string(i) + "]: taps must come in time order";
      return false;
    }
  return true;
}

inline bool ParseSolution(const std::string& text, Solution& s, std::string* error) {
  std::string perr;
  const auto doc = qe::JsonValue::Parse(text, &perr);
  if (!doc) {
    *error = "broken JSON: " + perr;
    return false;
  }
  if (!doc->IsObject()) {
    *error = "not a JSON object";
    return false;
  }
  for (const std::string& k : doc->Keys())
    if (k != "solution" && k != "threeStars" && k != "idleLoses") {
      *error = "unknown key \"" + k + "\"";
      return false;
    }
  if (!ReadPlan(*doc, "solution", s.solution, error) || !ReadPlan(*doc, "threeStars", s.threeStars, error))
    return false;
  if (s.solution.empty()) {
    *error = "solution: no taps";
    return false;
  }
  if ((*doc)["idleLoses"].IsBool()) s.idleLoses = (*doc)["idleLoses"].AsBool();
  else if (doc->Has("idleLoses")) {
    *error = "idleLoses: must be true or false";
    return false;
  }
  return true;
}

}  // namespace levelcheck
