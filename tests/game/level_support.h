#pragma once
// Level tests: the shipped assets with the fixture levels of tests/fixtures/level/scenes beside
// (or in place of) the shipped scenes, and a menu scene that also holds the in-level and win screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "app/Modules.h"
#include "engine/app/Harness.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace level_test {

namespace fs = std::filesystem;

inline fs::path FixtureDir() { return fs::path(QUILLORY_FIXTURES) / "level"; }

inline std::string LevelAssets() {
  static std::string made;
  if (!made.empty()) return made;
  const fs::path dir = fs::path(::testing::TempDir()) / ("level_assets_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "scenes");
  const fs::path shipped(QUILLORY_ASSETS);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "scenes") fs::create_directory_symlink(e.path(), dir / e.path().filename());
  // A fixture level stands in for the shipped level of the same name.
  for (const auto& e : fs::directory_iterator(shipped / "scenes"))
    if (!fs::exists(FixtureDir() / "scenes" / e.path().filename()))
      fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  for (const auto& e : fs::directory_iterator(FixtureDir() / "scenes"))
    fs::create_symlink(e.path(), dir / "scenes" / e.path().filename());
  made = dir.string();
  // Links only: removing the folder leaves the shipped files alone.
  static const struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } cleanup{dir};
  return made;
}

inline std::unique_ptr<qe::Harness> MakeHarness() {
  RegisterGameTypes();
  qe::HarnessOptions o;
  o.assetsDir = LevelAssets();
  o.installers = HeadlessInstallers();
  o.installers.push_back([](qe::Engine& e) { qe::InstallInput(e); });
  return std::make_unique<qe::Harness>(o);
}

template <class T>
T* Comp(qe::Harness& h, std::string_view name) {
  qe::GameObject* go = h.FindAny(name);
  if (!go) go = h.Find(name);
  return go ? go->GetComponent<T>() : nullptr;
}

}  // namespace level_test
