// The game manager's reward tables take their authored entries from the scene file.
#include <gtest/gtest.h>

#include "app/GameTypes.h"
#include "engine/scene/SceneTemplate.h"

// Compile works on the text passed in, and "T.json" only labels its messages. Entries may leave
// keys out, as the progress slots do with their count.
TEST(GameManagerTables, AuthoredEntriesAreCheckedWhenTheSceneCompiles) {
  RegisterGameTypes();
  std::string error;
  auto ok = qe::TemplateCache::Compile("T.json", R"({"format": 1, "objects": [{"name": "GameManager", "components": [
      {"type": "GameManager",
       "wheelSlots": [{"typeSlot": 0, "count": 100, "id": 0}, {"typeSlot": 1, "count": 1, "id": 1}],
       "progressSlots": [{"typeSlot": 3}, {"typeSlot": 2}],
       "trails": [{"price": 0}, {"price": 500, "icon": "level/coin"}],
       "adsCoins": [{"value": 100}, {"value": 500}]}]}]})", false, nullptr, &error);
  EXPECT_NE(ok, nullptr) << error;
  // One bad entry fails the whole scene: the result is null, and the error leads from the file
  // through the field and index to the key, its allowed range and the value found.
  auto bad = qe::TemplateCache::Compile("T.json", R"({"format": 1, "objects": [{"name": "GameManager", "components": [
      {"type": "GameManager", "wheelSlots": [{"typeSlot": 7, "count": 1, "id": 0}]}]}]})", false, nullptr, &error);
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(error, "T.json: GameManager: GameManager.wheelSlots: [0]: typeSlot: out of range 0..3: 7");
}
