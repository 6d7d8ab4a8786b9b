#pragma once
// Static face of the running game's store (bound by the engine at boot).
#include <string>
#include <string_view>

#include "engine/store/KeyValueStore.h"

namespace qe {

namespace PlayerPrefs {
void Bind(KeyValueStore* store);  // nullptr: reads give defaults, writes are dropped
KeyValueStore* Bound();

int32_t GetInt(std::string_view key, int32_t fallback = 0);
float GetFloat(std::string_view key, float fallback = 0.0f);
std::string GetString(std::string_view key, std::string_view fallback = {});
void SetInt(std::string_view key, int32_t value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
void Save();
}  // namespace PlayerPrefs

}  // namespace qe
