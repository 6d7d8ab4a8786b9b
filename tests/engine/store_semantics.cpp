// What a key reads after a script of writes, for both backends; for the SQLite one also what
// another connection sees after the frame's commit and what a reopened store loads.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/store/PrefsMirror.h"
#include "store_support.h"

namespace {

using qe::KeyValueStore;
using store_test::LogCapture;
using store_test::TempFolder;
using Value = qe::PrefsMirror::Value;

// Fallbacks no case stores, so a read that falls back is told apart from a stored value.
constexpr int32_t kIntFallback = 123456789;
constexpr float kFloatFallback = 7.25f;
constexpr std::string_view kStringFallback = "<fallback>";

// The held alternative of `value` matters as much as its content: it names the one getter that
// must return it, while the other two must fall back.
struct Expect {
  std::string key;
  std::optional<Value> value;  // nullopt: the key is missing
};

// One row of the table. Both store tests run the same `script`, so it may only use what the
// KeyValueStore interface offers; `expect` is the state after the last write, whatever the frames
// in between held.
struct Case {
  std::string name;
  // `endFrame` is the engine's end of frame (CommitFrame on the stores that have one).
  std::function<void(KeyValueStore&, const std::function<void()>& endFrame)> script;
  std::vector<Expect> expect;
};

// The alternative is picked by position (0 int, 1 float, 2 string), so no conversion can choose
// another one. ExpectReads tests the same index numbers, so the two must change together if the
// order in Value changes.
Value I(int32_t v) { return Value(std::in_place_index<0>, v); }
Value F(float v) { return Value(std::in_place_index<1>, v); }
Value S(std::string v) { return Value(std::in_place_index<2>, std::move(v)); }
// Makes a float from an exact bit pattern, needed for a NaN whose payload has to survive storage.
float Bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// "stage_" + stage + "_star1Level" + level, built the way the game builds it.
std::string LevelKey(int stage, std::string_view name, int level) {
  // The plain copies below do not check for the end, so the buffer must hold the whole key. The
  // longest one built in this file takes 25 bytes.
  char buf[64];
  char* p = buf;
  for (char c : std::string_view("stage_")) *p++ = c;
  // to_chars writes no terminating zero and returns the position after the last digit, so the next
  // piece continues there.
  p = std::to_chars(p, buf + sizeof buf, stage).ptr;
  *p++ = '_';
  for (char c : name) *p++ = c;
  p = std::to_chars(p, buf + sizeof buf, level).ptr;
  // Built from the pointer range because the buffer is never zero-terminated.
  return std::string(buf, p);
}

// The position in this list is the test parameter, and the list is built anew on each call, so it
// must come out in the same order every time. Names become part of the test names: keep them
// unique, with letters, digits and underscores only.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The empty string is an ordinary key here: missing until written, and UnicodeAndOddStrings
  // stores a value under it.
  cases.push_back({"MissingKey", [](KeyValueStore&, auto&) {}, {{"coins", std::nullopt}, {"", std::nullopt}}});
  cases.push_back({"EachTypeReadsBack",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("coins", 250);
                     s.SetFloat("volume", 0.8f);
                     s.SetString("lang", "de");
                     endFrame();
                   },
                   {{"coins", I(250)}, {"volume", F(0.8f)}, {"lang", S("de")}}});
  // The stored type has to change along with the value. If only the value were replaced, a
  // reopened store would read "a" as an int again.
  cases.push_back({"OverwriteWithAnotherTypeLaterFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("a", 1);
                     s.SetFloat("b", 2.0f);
                     s.SetString("c", "three");
                     endFrame();
                     s.SetString("a", "one");
                     s.SetInt("b", 2);
                     s.SetFloat("c", 3.0f);
                     endFrame();
                   },
                   {{"a", S("one")}, {"b", I(2)}, {"c", F(3.0f)}}});
  cases.push_back({"OverwriteWithAnotherTypeSameFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("a", 1);
                     s.SetFloat("a", 1.5f);
                     s.SetInt("b", 4);
                     s.SetInt("b", 5);
                     endFrame();
                   },
                   {{"a", F(1.5f)}, {"b", I(5)}}});
  cases.push_back({"DeleteOne",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("a", 1);
                     s.SetInt("b", 2);
                     endFrame();
                     s.DeleteKey("a");
                     s.DeleteKey("never_there");
                     endFrame();
                   },
                   {{"a", std::nullopt}, {"b", I(2)}, {"never_there", std::nullopt}}});
  // "b" ends the frame with the value it began with. A store that dropped the write as unchanged,
  // but still carried out the delete, would lose the key on reopening.
  cases.push_back({"DeleteThenWriteSameFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("a", 1);
                     s.SetInt("b", 1);
                     endFrame();
                     s.DeleteKey("a");
                     s.SetInt("a", 2);
                     s.DeleteKey("b");
                     s.SetInt("b", 1);  // the value it had before the delete
                     endFrame();
                   },
                   {{"a", I(2)}, {"b", I(1)}}});
  // "a" is already committed and needs a real delete, while "fresh" comes and goes within one
  // frame and must leave no trace.
  cases.push_back({"WriteThenDeleteSameFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("a", 1);
                     endFrame();
                     s.SetInt("a", 2);
                     s.SetString("fresh", "x");
                     s.DeleteKey("a");
                     s.DeleteKey("fresh");
                     endFrame();
                   },
                   {{"a", std::nullopt}, {"fresh", std::nullopt}}});
  cases.push_back({"DeleteAllThenWriteSameFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("coins", 500);
                     s.SetInt("started", 1);
                     s.SetString("lang", "fr");
                     endFrame();
                     s.DeleteAll();
                     s.SetInt("started", 1);  // same value as before the erase: must still be written
                     s.SetInt("coins", 0);
                     endFrame();
                   },
                   {{"coins", I(0)}, {"started", I(1)}, {"lang", std::nullopt}}});
  // Only writes after the last erase count. "a" is written again between the two erases and still
  // has to be gone; "b" alone survives.
  cases.push_back({"WriteDeleteAllWriteSameFrame",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("old", 1);
                     endFrame();
                     s.SetInt("a", 1);
                     s.SetInt("old", 2);
                     s.DeleteAll();
                     s.SetString("a", "after");
                     s.DeleteAll();
                     s.SetFloat("b", 0.5f);
                     endFrame();
                   },
                   {{"a", std::nullopt}, {"old", std::nullopt}, {"b", F(0.5f)}}});
  cases.push_back({"DeleteAllOnEmptyStore",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.DeleteAll();
                     endFrame();
                     s.SetInt("a", 3);
                     endFrame();
                   },
                   {{"a", I(3)}}});
  // The MemoryStore test reads this with no commit at all; the SQLite test makes the commit itself
  // before it opens a second connection.
  cases.push_back({"WritesWithoutFrameEnd",
                   [](KeyValueStore& s, auto&) { s.SetInt("a", 3); },  // the last frame's commit does it
                   {{"a", I(3)}}});
  cases.push_back({"IntExtremes",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetInt("min", std::numeric_limits<int32_t>::min());
                     s.SetInt("max", std::numeric_limits<int32_t>::max());
                     s.SetInt("minus", -1);
                     s.SetInt("zero", 0);
                     endFrame();
                   },
                   {{"min", I(std::numeric_limits<int32_t>::min())},
                    {"max", I(std::numeric_limits<int32_t>::max())},
                    {"minus", I(-1)},
                    {"zero", I(0)}}});
  cases.push_back({"FloatBitsExact",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetFloat("tenth", 0.1f);
                     s.SetFloat("negzero", 0.0f);
                     s.SetFloat("max", std::numeric_limits<float>::max());
                     s.SetFloat("denorm", std::numeric_limits<float>::denorm_min());
                     s.SetFloat("inf", -std::numeric_limits<float>::infinity());
                     // A NaN never equals itself, so this one is checked by its bits, payload
                     // included.
                     s.SetFloat("nan", Bits(0x7fc12345u));
                     s.SetFloat("third", 1.0f / 3.0f);
                     endFrame();
                     s.SetFloat("negzero", -0.0f);  // equal to 0.0f, still a different value
                     endFrame();
                   },
                   {{"tenth", F(0.1f)},
                    {"negzero", F(-0.0f)},
                    {"max", F(std::numeric_limits<float>::max())},
                    {"denorm", F(std::numeric_limits<float>::denorm_min())},
                    {"inf", F(-std::numeric_limits<float>::infinity())},
                    {"nan", F(Bits(0x7fc12345u))},
                    {"third", F(1.0f / 3.0f)}}});
  cases.push_back({"UnicodeAndOddStrings",
                   [](KeyValueStore& s, auto& endFrame) {
                     s.SetString("ja", "象が眠っています");
                     s.SetString("emoji", "🐘💤 zZz");
                     s.SetString("Schlüssel_ключ_鍵", "ünïcödé key");
                     s.SetString("empty", "");
                     // The explicit length 3 keeps the zero byte and the "b"; without it the view
                     // would end after "a". A store that handled text as zero-terminated would
                     // fail here.
                     s.SetString("nul", std::string_view("a\0b", 3));
                     s.SetString("long", std::string(100000, 'q'));
                     s.SetString("", "empty key");
                     endFrame();
                   },
                   {{"ja", S("象が眠っています")},
                    {"emoji", S("🐘💤 zZz")},
                    {"Schlüssel_ключ_鍵", S("ünïcödé key")},
                    {"empty", S("")},
                    {"nul", S(std::string("a\0b", 3))},
                    {"long", S(std::string(100000, 'q'))},
                    {"", S("empty key")}}});

  // Here the expectations come first and the script is derived from them, so the script stays null
  // until the loops are done.
  Case levels{"AllLevelKeys", nullptr, {}};
  static constexpr std::string_view kNames[] = {"_openLevel",  "_star1Level",     "_star2Level",
                                                "_star3Level", "_bestScoreLevel", "_coinsLevel"};
  for (int stage = 1; stage <= 9; ++stage) {
    for (int level = 1; level <= 50; ++level) {
      for (size_t n = 0; n < std::size(kNames); ++n) {
        // Each key gets its own number, so mixed-up keys show as a wrong value: stage 2, level 13,
        // n 3 gives 2000 + 130 + 3 = 2133. The level and name part is at most 505, so stages
        // cannot overlap.
        levels.expect.push_back({LevelKey(stage, kNames[n], level), I(stage * 1000 + level * 10 + int(n))});
      }
    }
  }
  // The lambda keeps its own copy of the list, since `levels` is moved away below and the script
  // runs long after this function has returned.
  levels.script = [expect = levels.expect](KeyValueStore& s, auto& endFrame) {
    for (const Expect& e : expect) s.SetInt(e.key, std::get<int32_t>(*e.value));
    endFrame();
  };
  cases.push_back(std::move(levels));
  return cases;
}

// Checks through the getters only, so the same list serves a live store, a second connection and a
// reopened one.
void ExpectReads(const KeyValueStore& store, const std::vector<Expect>& expect) {
  for (const Expect& e : expect) {
    SCOPED_TRACE("key \"" + e.key + "\"");
    const std::string& k = e.key;
    if (!e.value) {
      EXPECT_FALSE(store.HasKey(k));
      // A missing key must return the caller's fallback for each type; the calls without one
      // further down pin the built-in defaults, 0 and "".
      EXPECT_EQ(store.GetInt(k, kIntFallback), kIntFallback);
      EXPECT_EQ(store.GetFloat(k, kFloatFallback), kFloatFallback);
      EXPECT_EQ(store.GetString(k, kStringFallback), kStringFallback);
      EXPECT_EQ(store.GetInt(k), 0);
      EXPECT_EQ(store.GetString(k), "");
      continue;
    }
    EXPECT_TRUE(store.HasKey(k));
    const Value& v = *e.value;
    // Another type than the stored one reads the fallback.
    EXPECT_EQ(store.GetInt(k, kIntFallback), v.index() == 0 ? std::get<0>(v) : kIntFallback);
    // Compared as bits, because == would fail for the stored NaN and would accept 0.0f where -0.0f
    // is expected.
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(k, kFloatFallback)),
              std::bit_cast<uint32_t>(v.index() == 1 ? std::get<1>(v) : kFloatFallback));
    EXPECT_EQ(store.GetString(k, kStringFallback), v.index() == 2 ? std::get<2>(v) : std::string(kStringFallback));
  }
}

class StoreSemantics : public ::testing::TestWithParam<size_t> {
 protected:
  static const Case& TheCase() {
    // Built once, on first use, and shared by all the parameterised tests; the reference handed
    // out stays valid until the program ends.
    static const std::vector<Case> cases = Cases();
    return cases[GetParam()];
  }
};

TEST_P(StoreSemantics, MemoryStore) {
  auto store = qe::MakeMemoryStore();
  TheCase().script(*store, [&] { store->CommitFrame(); });
  ExpectReads(*store, TheCase().expect);
}

// Checks each case at three points: in the writing store, through a second store opened while the
// first is still alive, and after both are closed. The first shows what memory holds, the other
// two what reached the file.
TEST_P(StoreSemantics, SqliteStoreLiveCommittedAndReopened) {
  TempFolder dir;
  // Declared outside the scopes so that it outlives the stores and also collects what they log
  // while opening and closing.
  LogCapture log;
  {
    auto store = qe::OpenSqliteStore(dir.path());
    TheCase().script(*store, [&] { store->CommitFrame(); });
    {
      SCOPED_TRACE("live");
      ExpectReads(*store, TheCase().expect);
    }
    // Commits whatever the script left pending. Without it the second connection would not see the
    // write of WritesWithoutFrameEnd.
    store->CommitFrame();
    {
      SCOPED_TRACE("second connection after the commit");
      auto other = qe::OpenSqliteStore(dir.path());
      ExpectReads(*other, TheCase().expect);
    }
  }
  {
    SCOPED_TRACE("reopened");
    auto store = qe::OpenSqliteStore(dir.path());
    ExpectReads(*store, TheCase().expect);
  }
  EXPECT_EQ(log.Count(qe::LogLevel::Error) + log.Count(qe::LogLevel::Warning), 0) << log.All();
  EXPECT_EQ(store_test::RawQuery(dir.File("prefs.db"), "PRAGMA integrity_check"), "ok");
}

// The range excludes its end, so indexes run from 0 to size - 1 and a case added to the list is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P(Cases, StoreSemantics, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Cases()[info.param].name; });

std::uintmax_t WalSize(const TempFolder& dir) {
  std::error_code ec;
  // The error_code overload does not throw. A log that does not exist counts as 0 bytes, the same
  // as an emptied one, so callers need not care which of the two a Save leaves.
  const auto size = std::filesystem::file_size(dir.File("prefs.db-wal"), ec);
  return ec ? 0 : size;
}

// The log only grows in frames that changed something; Save folds it into the file.
TEST(SqliteStore, CommitsOnlyFramesThatWrote) {
  TempFolder dir;
  auto store = qe::OpenSqliteStore(dir.path());
  store->SetInt("flag", 1);
  store->SetString("name", "Ellie");
  // Gives the test its baseline: both values are in the main file and the log is empty, so later
  // growth can only come from the commits below.
  store->Save();
  ASSERT_EQ(WalSize(dir), 0u);

  store->CommitFrame();
  // Neither repeating a stored value nor deleting a missing key may count as a change, so the
  // commit after them has nothing to write.
  store->SetInt("flag", 1);  // the value it already holds
  store->SetString("name", "Ellie");
  store->DeleteKey("missing");
  store->CommitFrame();
  EXPECT_EQ(WalSize(dir), 0u);

  store->SetInt("flag", 0);
  EXPECT_EQ(WalSize(dir), 0u) << "a write reaches the file only at the end of the frame";
  store->CommitFrame();
  const auto afterOne = WalSize(dir);
  EXPECT_GT(afterOne, 0u);
  // Frames without writes must leave the log at exactly the size the one real change gave it.
  store->CommitFrame();
  store->CommitFrame();
  EXPECT_EQ(WalSize(dir), afterOne);

  store->Save();
  EXPECT_EQ(WalSize(dir), 0u);
  EXPECT_EQ(store_test::RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'flag'"), "0");
}

TEST(PlayerPrefs, ForwardsToTheBoundStoreAndDefaultsWithout) {
  // The binding is global and outlasts a test, so this one clears it first and again at the end.
  qe::PlayerPrefs::Bind(nullptr);
  qe::PlayerPrefs::SetInt("coins", 5);
  // The write above went nowhere: the read returns the fallback 9, not 5. Unbound calls have to be
  // harmless, Save included.
  EXPECT_EQ(qe::PlayerPrefs::GetInt("coins", 9), 9);
  EXPECT_EQ(qe::PlayerPrefs::GetString("lang", "en"), "en");
  EXPECT_FALSE(qe::PlayerPrefs::HasKey("coins"));
  qe::PlayerPrefs::Save();

  auto store = qe::MakeMemoryStore();
  // Only a plain pointer is passed and `store` keeps ownership, so the store must live for as long
  // as it is bound.
  qe::PlayerPrefs::Bind(store.get());
  qe::PlayerPrefs::SetInt("coins", 5);
  qe::PlayerPrefs::SetFloat("music", 0.5f);
  qe::PlayerPrefs::SetString("lang", "it");
  // Read from the store directly, to show that the write arrived there and not merely that
  // PlayerPrefs agrees with itself.
  EXPECT_EQ(store->GetInt("coins"), 5);
  EXPECT_EQ(qe::PlayerPrefs::GetFloat("music"), 0.5f);
  EXPECT_EQ(qe::PlayerPrefs::GetString("lang"), "it");
  qe::PlayerPrefs::DeleteKey("coins");
  EXPECT_FALSE(store->HasKey("coins"));
  qe::PlayerPrefs::DeleteAll();
  EXPECT_FALSE(qe::PlayerPrefs::HasKey("lang"));
  // Unbinds before `store` is destroyed at the end of the scope; otherwise the global binding
  // would point to a dead object.
  qe::PlayerPrefs::Bind(nullptr);
}

}  // namespace
