/*
 * Forwards static preference calls to whichever store is bound. With none bound, reads return the
 * caller's fallback and writes, deletes and saves do nothing, so callers need no check of their
 * own.
 */
#include "engine/store/PlayerPrefs.h"

namespace qe::PlayerPrefs {
namespace {
// Not owned: nothing here deletes it, so whoever destroys the store must first bind another or
// nullptr.
KeyValueStore* g_store = nullptr;
}

void Bind(KeyValueStore* store) { g_store = store; }
KeyValueStore* Bound() { return g_store; }

int32_t GetInt(std::string_view key, int32_t fallback) { return g_store ? g_store->GetInt(key, fallback) : fallback; }
float GetFloat(std::string_view key, float fallback) { return g_store ? g_store->GetFloat(key, fallback) : fallback; }
std::string GetString(std::string_view key, std::string_view fallback) {
  return g_store ? g_store->GetString(key, fallback) : std::string(fallback);
}
void SetInt(std::string_view key, int32_t value) { if (g_store) g_store->SetInt(key, value); }
void SetFloat(std::string_view key, float value) { if (g_store) g_store->SetFloat(key, value); }
void SetString(std::string_view key, std::string_view value) { if (g_store) g_store->SetString(key, value); }
// False when no store is bound, the same answer as for a missing key.
bool HasKey(std::string_view key) { return g_store && g_store->HasKey(key); }
void DeleteKey(std::string_view key) { if (g_store) g_store->DeleteKey(key); }
void DeleteAll() { if (g_store) g_store->DeleteAll(); }
void Save() { if (g_store) g_store->Save(); }
}  // namespace qe::PlayerPrefs
