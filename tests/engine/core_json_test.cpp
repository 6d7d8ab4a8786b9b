// The JSON reader the game uses for remote documents and the localisation table.
#include <gtest/gtest.h>

#include "engine/json/Json.h"

TEST(Json, MembersElementsCountsAndTextForms) {
  auto doc = qe::JsonValue::Parse(R"({"games": [{"name": "Pig", "id": 3, "ratio": 0.5, "new": true}], "title": "Hi"})");
  ASSERT_TRUE(doc);
  const qe::JsonValue games = (*doc)["games"];
  EXPECT_TRUE(games.IsArray());
  EXPECT_EQ(games.Count(), 1u);
  EXPECT_EQ(games[0]["name"].AsString(), "Pig");
  EXPECT_EQ(games[0]["id"].AsInt(), 3);
  EXPECT_DOUBLE_EQ(games[0]["ratio"].AsNumber(), 0.5);
  EXPECT_TRUE(games[0]["new"].AsBool());
  EXPECT_EQ((*doc)["title"].ToString(), "Hi");        // a string's own text
  EXPECT_EQ(games[0]["id"].ToString(), "3");          // anything else: its JSON text
  EXPECT_EQ(doc->Keys(), (std::vector<std::string>{"games", "title"}));
}

TEST(Json, MissingOrMistypedValuesReadAsFallbacksAndBadTextIsRefused) {
  auto doc = qe::JsonValue::Parse(R"({"n": "seven", "big": 3000000000})");
  ASSERT_TRUE(doc);
  EXPECT_TRUE((*doc)["absent"]["deeper"][4].IsNull());
  EXPECT_EQ((*doc)["n"].AsInt(9), 9);
  EXPECT_EQ((*doc)["big"].AsInt(-1), -1);  // does not wrap into an int
  EXPECT_EQ((*doc)["absent"].AsString("x"), "x");
  EXPECT_EQ((*doc)[size_t(0)].Count(), 0u);
  std::string error;
  EXPECT_FALSE(qe::JsonValue::Parse("{\"a\": ", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(qe::JsonValue::ParseFile("/nonexistent.json"));
}
