/*
 * Feeds arbitrary bytes to the scene, animation, script and JSON readers and to the SQLite store.
 * Each target returns 0 and disregards reported errors, so bad input counts as a normal run.
 * Costly setup, such as type registration, the template cache and the seed store, sits in function
 * statics and is shared by later calls in the same process. TargetNamed picks a target by its
 * name.
 */
#include "fuzz/Targets.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "app/GameTypes.h"
#include "engine/anim/Animator.h"
#include "engine/app/Script.h"
#include "engine/core/Log.h"
#include "engine/json/DataReader.h"
#include "engine/json/Json.h"
#include "engine/scene/SceneTemplate.h"
#include "engine/store/KeyValueStore.h"

#ifndef QUILLORY_ASSETS
#define QUILLORY_ASSETS "assets"
#endif

namespace fs = std::filesystem;

namespace fuzz {

namespace {

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Faults are the expected outcome: the fuzz programs keep the console quiet (the replay in
// the test build leaves logging as the tests set it).
void Quiet() {
#ifdef QUILLORY_FUZZ_PROGRAM
  // The initialiser of a static runs once, so repeated cases do not set the sink again.
  static const bool once = [] {
    qe::Log::SetSink([](qe::LogLevel, std::string_view) {});
    qe::Log::SetEcho(false);
    return true;
  }();
  (void)once;
#endif
}

// Walks every node so that each accessor meets every kind of value.
void Walk(const qe::JsonValue& v, int depth) {
  // Bounds the recursion, so deeply nested input cannot exhaust the stack in the walk itself.
  if (depth > 64) return;
  (void)v.AsString();
  (void)v.AsNumber();
  (void)v.AsInt();
  (void)v.AsBool();
  (void)v.ToString();
  for (const std::string& k : v.Keys()) Walk(v[k], depth + 1);
  for (size_t i = 0; i < v.Count() && v.IsArray(); ++i) Walk(v[i], depth + 1);
}

// Same walk through the checked reader. The narrow ranges let ordinary numbers fall on both sides
// of the limits.
void WalkChecked(const qe::DataNode& n, int depth) {
  if (depth > 64) return;
  (void)n.String();
  (void)n.Number();
  (void)n.Integer();
  (void)n.Bool();
  (void)n.RequireNumber(0, 1);
  (void)n.RequireInteger(-5, 5);
  for (const std::string& k : n.Keys()) WalkChecked(n[k], depth + 1);
  for (size_t i = 0; i < n.Count() && n.IsArray(); ++i) WalkChecked(n[i], depth + 1);
}

}  // namespace

int Scene(const uint8_t* data, size_t size) {
  Quiet();
  static const bool registered = [] {
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
  static qe::TemplateCache cache(QUILLORY_ASSETS);
  // Has to come before data[0] and size - 1, which need at least one byte.
  if (size == 0) return 0;
  // The lowest bit of the first byte chooses prefab or scene, and the text starts at the second
  // byte.
  const bool prefab = data[0] & 1;
  std::string error;
  auto t = qe::TemplateCache::Compile("Fuzz.json", Text(data + 1, size - 1), prefab, &cache, &error);
  std::string formatted;
  (void)qe::FormatSceneText(Text(data + 1, size - 1), formatted);
  return 0;
}

int Animation(const uint8_t* data, size_t size) {
  Quiet();
  static const bool registered = [] {
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
  (void)qe::CheckAnimationText("animations/Fuzz.json", "Fuzz", Text(data, size));
  return 0;
}

int Script(const uint8_t* data, size_t size) {
  Quiet();
  (void)qe::CheckScriptText("fuzz.json", Text(data, size));
  return 0;
}

int Json(const uint8_t* data, size_t size) {
  Quiet();
  // The same bytes go through the plain parser and the checked reader.
  if (auto v = qe::JsonValue::Parse(Text(data, size))) Walk(*v, 0);
  qe::DataReader r = qe::DataReader::FromText("fuzz.json", Text(data, size));
  if (r.parsed()) WalkChecked(r.root(), 0);
  return 0;
}

int Store(const uint8_t* data, size_t size) {
  Quiet();
  // A valid file with a few rows of each type, made once; every case damages a copy of it.
  static const fs::path dir = [] {
    // The process id keeps runs in parallel from sharing a directory.
    const fs::path d = fs::temp_directory_path() / ("quillory-fuzz-store-" + std::to_string(::getpid()));
    fs::create_directories(d / "seed");
    {
      // The enclosing scope destroys the store before its file is read as the seed.
      auto s = qe::OpenSqliteStore((d / "seed").string());
      for (int i = 0; i < 40; ++i) {
        s->SetInt("level_" + std::to_string(i), i * 3);
        s->SetFloat("time_" + std::to_string(i), float(i) * 0.5f);
        s->SetString("name_" + std::to_string(i), std::string(size_t(i), 'x'));
      }
      s->Save();
    }
    return d;
  }();
  // Removes the directory at exit; the error_code overload reports failure without throwing from
  // the destructor.
  static const struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code e;
      fs::remove_all(d, e);
    }
  } cleanup{dir};
  static const std::vector<char> seed = [] {
    std::ifstream in(dir / "seed" / "prefs.db", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }();
  const fs::path work = dir / "work";
  std::error_code ec;
  // Starts from an empty directory, so no file of an earlier case affects this one.
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  // Damage goes into a copy, so the seed stays whole. With the top bit of the first byte set, the
  // low seven bits give the kept length in 128ths: 0xC0 keeps half and 0x80 nothing.
  std::vector<char> file = seed;
  // (offset: 2 bytes, value: 1 byte) triples; the first byte may also cut the file short.
  if (size > 0 && (data[0] & 0x80) && !file.empty()) file.resize(size_t(data[0] & 0x7f) * file.size() / 128);
  // Bytes 01 02 FF write FF at offset 258, wrapped to the file's size. An empty file is skipped,
  // as the remainder needs a size above zero.
  for (size_t i = 1; i + 2 < size && !file.empty(); i += 3)
    file[(size_t(data[i]) << 8 | data[i + 1]) % file.size()] = char(data[i + 2]);
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the store opens the file.
  std::ofstream(work / "prefs.db", std::ios::binary).write(file.data(), std::streamsize(file.size()));
  {
    auto s = qe::OpenSqliteStore(work.string());
    // Reads every seventh row of each type, then writes, commits and deletes, so damage meets both
    // directions of access.
    for (int i = 0; i < 40; i += 7) {
      (void)s->GetInt("level_" + std::to_string(i));
      (void)s->GetFloat("time_" + std::to_string(i));
      (void)s->GetString("name_" + std::to_string(i));
    }
    s->SetInt("level_1", 99);
    s->SetString("fresh", "value");
    s->CommitFrame();
    s->DeleteKey("level_2");
    s->Save();
  }
  return 0;
}

// An unknown name gives null, which the caller has to check before calling.
Target TargetNamed(const std::string& name) {
  if (name == "scene") return &Scene;
  if (name == "animation") return &Animation;
  if (name == "script") return &Script;
  if (name == "store") return &Store;
  if (name == "json") return &Json;
  return nullptr;
}

}  // namespace fuzz
