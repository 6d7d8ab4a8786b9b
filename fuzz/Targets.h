#pragma once
// The fuzzed entry points, shared by the libFuzzer programs (fuzz/fuzz_NAME.cpp, built by
// `make fuzz` with clang) and the plain replay of the kept corpus in the normal test build.
// Each takes any bytes and must neither crash nor hang; a fault in the data is a refusal.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The scene and prefab compiler (the first byte picks scene or prefab), with the shipped
// prefabs to instance and the game's types registered.
int Scene(const uint8_t* data, size_t size);
// Animation controller files.
int Animation(const uint8_t* data, size_t size);
// Timed-input scripts (checked, not run).
int Script(const uint8_t* data, size_t size);
// The store's file after damage: the input is (offset, byte) pairs written over a valid file,
// which is then opened, read, written and saved.
int Store(const uint8_t* data, size_t size);
// The JSON reader and the checking reader over any text.
int Json(const uint8_t* data, size_t size);

// For the replay: the function of a target by its folder name under fuzz/corpus, or null.
using Target = int (*)(const uint8_t*, size_t);
Target TargetNamed(const std::string& name);

}  // namespace fuzz
