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
#include "support/LinkedAssets.h"

namespace level_test {

namespace fs = std::filesystem;

inline fs::path FixtureDir() { return fs::path(QUILLORY_FIXTURES) / "level"; }

// The level fixture: made once per test program, removed when it ends.
inline std::string LevelAssets() {
  static test_support::LinkedAssets assets("quillory-level-assets");
  // A fixture level stands in for the shipped level of the same name.
  static const bool linked = (assets.LinkAll(FixtureDir() / "scenes", "scenes"), true);
  (void)linked;
  return assets.path();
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
