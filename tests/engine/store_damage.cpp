// A save file that cannot be used is moved aside, logged, and the store starts fresh and
// keeps working; a commit that fails later rewrites the memory copy into a fresh file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "store_support.h"

namespace {

using store_test::Exists;
using store_test::LogCapture;
using store_test::RawQuery;
using store_test::ReadBytes;
using store_test::TempFolder;
using store_test::WriteBytes;
namespace fs = std::filesystem;

// A real save file with enough rows to span many pages.
void WriteGoodStore(const TempFolder& dir, int keys) {
  auto store = qe::OpenSqliteStore(dir.path());
  for (int i = 0; i < keys; ++i) store->SetString("key_" + std::to_string(i), std::string(40, char('a' + i % 26)));
  store->Save();
}

struct DamageCase {
  const char* name;
  // Leaves something unusable at prefs.db (and maybe its -wal) in the folder.
  std::function<void(const TempFolder&)> damage;
  const char* movedAside;  // the name the damaged file must have afterwards
};

const std::vector<DamageCase>& DamageCases() {
  static const std::vector<DamageCase> cases = {
      {"Garbage",
       [](const TempFolder& d) {
         std::string text;
         for (int i = 0; i < 300; ++i) text += "level 13 of stage 2: three stars\n";
         WriteBytes(d.File("prefs.db"), text);
       },
       "prefs.db.damaged-1"},
      {"RandomBytesWithLog",
       [](const TempFolder& d) {
         std::mt19937 rng(7);
         std::string bytes(8192, '\0');
         for (char& c : bytes) c = char(rng());
         WriteBytes(d.File("prefs.db"), bytes);
         WriteBytes(d.File("prefs.db-wal"), bytes.substr(0, 4096));
         WriteBytes(d.File("prefs.db-shm"), bytes.substr(0, 1024));
       },
       "prefs.db.damaged-1"},
      {"Truncated",
       [](const TempFolder& d) {
         WriteGoodStore(d, 2000);
         const std::string bytes = ReadBytes(d.File("prefs.db"));
         ASSERT_GT(bytes.size(), 40000u);
         WriteBytes(d.File("prefs.db"), std::string_view(bytes).substr(0, bytes.size() / 2));
       },
       "prefs.db.damaged-1"},
      {"ScribbledPages",
       [](const TempFolder& d) {
         WriteGoodStore(d, 2000);
         std::string bytes = ReadBytes(d.File("prefs.db"));
         // Keep the header, trample the middle of the tree.
         for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 9000; ++i) bytes[i] = char(i * 31);
         WriteBytes(d.File("prefs.db"), bytes);
       },
       "prefs.db.damaged-1"},
      {"ForeignTable",
       [](const TempFolder& d) { RawQuery(d.File("prefs.db"), "CREATE TABLE prefs (name TEXT, data BLOB)"); },
       "prefs.db.damaged-1"},
      {"DirectoryInTheWay",
       [](const TempFolder& d) {
         fs::create_directory(d.File("prefs.db"));
         WriteBytes(d.File("prefs.db") + "/inside", "x");
       },
       "prefs.db.damaged-1"},
      {"EarlierDamageKept",
       [](const TempFolder& d) {
         WriteBytes(d.File("prefs.db.damaged-1"), "from an earlier run");
         WriteBytes(d.File("prefs.db.damaged-2-wal"), "from an earlier run");
         WriteBytes(d.File("prefs.db"), std::string(5000, '\x7f'));
       },
       "prefs.db.damaged-3"},
  };
  return cases;
}

class StoreDamage : public ::testing::TestWithParam<size_t> {};

TEST_P(StoreDamage, MovedAsideAndStartsFresh) {
  const DamageCase& c = DamageCases()[GetParam()];
  TempFolder dir;
  c.damage(dir);
  if (HasFatalFailure()) return;
  const bool wasFile = fs::is_regular_file(dir.File("prefs.db"));
  const std::string before = wasFile ? ReadBytes(dir.File("prefs.db")) : "";
  const bool hadWal = Exists(dir.File("prefs.db-wal"));
  const std::string walBefore = hadWal ? ReadBytes(dir.File("prefs.db-wal")) : "";

  {
    LogCapture log;
    auto store = qe::OpenSqliteStore(dir.path());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(log.Count(qe::LogLevel::Error), 1) << log.All();
    EXPECT_NE(log.All().find(c.movedAside), std::string::npos) << log.All();
    EXPECT_FALSE(store->HasKey("key_1"));

    store->SetInt("coins", 42);
    store->SetString("lang", "pt");
    store->CommitFrame();
    store->SetInt("coins", 43);
    store->Save();
  }

  // The damaged file is kept as it was, with its log beside it.
  const std::string aside = dir.File(c.movedAside);
  ASSERT_TRUE(Exists(aside));
  if (wasFile) {
    EXPECT_TRUE(ReadBytes(aside) == before) << "the damaged file changed";
  }
  if (hadWal) {
    EXPECT_TRUE(ReadBytes(aside + "-wal") == walBefore) << "its log changed";
  }

  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  EXPECT_EQ(log.Count(qe::LogLevel::Error), 0) << log.All();
  EXPECT_EQ(store->GetInt("coins"), 43);
  EXPECT_EQ(store->GetString("lang"), "pt");
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(Files, StoreDamage, ::testing::Range<size_t>(0, DamageCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return DamageCases()[info.param].name; });

TEST(StoreDamage, EmptyFileIsAFreshStore) {
  TempFolder dir;
  WriteBytes(dir.File("prefs.db"), "");
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  store->SetInt("a", 1);
  store->Save();
  EXPECT_EQ(log.Count(qe::LogLevel::Error), 0) << log.All();
  EXPECT_FALSE(Exists(dir.File("prefs.db.damaged-1")));
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'a'"), "1");
}

TEST(StoreDamage, MissingFolderIsCreated) {
  TempFolder dir;
  const std::string nested = dir.File("user/data/quillory");
  {
    auto store = qe::OpenSqliteStore(nested);
    store->SetInt("a", 1);
  }
  EXPECT_EQ(qe::OpenSqliteStore(nested)->GetInt("a"), 1);
}

// The folder cannot hold a file at all: the run goes on in memory.
TEST(StoreDamage, UnusableFolderKeepsWorkingInMemory) {
  TempFolder dir;
  WriteBytes(dir.File("not_a_folder"), "plain file");
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.File("not_a_folder"));
  ASSERT_NE(store, nullptr);
  EXPECT_GE(log.Count(qe::LogLevel::Error), 1);
  store->SetInt("coins", 7);
  store->CommitFrame();
  store->SetString("lang", "nl");
  store->Save();
  EXPECT_EQ(store->GetInt("coins"), 7);
  EXPECT_EQ(store->GetString("lang"), "nl");
  EXPECT_EQ(ReadBytes(dir.File("not_a_folder")), "plain file");
}

// Rows this version does not write (a hand edit, a later version) are skipped, the rest loads.
TEST(StoreDamage, RowsOfUnknownFormAreSkipped) {
  TempFolder dir;
  WriteGoodStore(dir, 3);
  for (const char* sql : {"INSERT INTO prefs VALUES ('bad_type', 9, 1)", "INSERT INTO prefs VALUES ('too_big', 1, 5000000000)",
                          "INSERT INTO prefs VALUES ('int_as_text', 1, 'seven')",
                          "INSERT INTO prefs VALUES ('float_as_real', 2, 1.5)"}) {
    ASSERT_EQ(RawQuery(dir.File("prefs.db"), sql), "");
  }
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  EXPECT_EQ(log.Count(qe::LogLevel::Error), 0) << log.All();
  EXPECT_EQ(log.Count(qe::LogLevel::Warning), 1) << log.All();
  EXPECT_EQ(store->GetString("key_2"), std::string(40, 'c'));
  for (const char* key : {"bad_type", "too_big", "int_as_text", "float_as_real"}) EXPECT_FALSE(store->HasKey(key)) << key;
}

// The file goes bad under a running game: the next commit fails and everything in memory,
// not only that frame, lands in a fresh file.
TEST(StoreDamage, FailedCommitRewritesMemoryToFreshFile) {
  TempFolder dir;
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  for (int i = 0; i < 300; ++i) store->SetInt("level_" + std::to_string(i), i);
  store->CommitFrame();
  ASSERT_EQ(RawQuery(dir.File("prefs.db"), "DROP TABLE prefs"), "");

  store->SetInt("coins", 99);
  store->CommitFrame();
  EXPECT_GE(log.Count(qe::LogLevel::Error), 1) << log.All();
  EXPECT_TRUE(Exists(dir.File("prefs.db.damaged-1")));
  EXPECT_EQ(store->GetInt("level_299"), 299);

  store->SetInt("after", 1);  // and the store goes on committing
  store->CommitFrame();
  {
    LogCapture reopenLog;
    auto reopened = qe::OpenSqliteStore(dir.path());
    EXPECT_EQ(reopenLog.Count(qe::LogLevel::Error), 0) << reopenLog.All();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(reopened->GetInt("level_" + std::to_string(i), -1), i) << i;
    EXPECT_EQ(reopened->GetInt("coins"), 99);
    EXPECT_EQ(reopened->GetInt("after"), 1);
  }
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "PRAGMA integrity_check"), "ok");
}

// The save file deleted under a running game (a cleaner app, the user): the next commit
// notices and the whole memory copy comes back as a file.
TEST(StoreDamage, DeletedFileIsWrittenAgain) {
  TempFolder dir;
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  store->SetInt("coins", 10);
  store->SetString("lang", "sv");
  store->CommitFrame();
  for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) fs::remove(dir.File(name));

  store->SetInt("coins", 11);
  store->CommitFrame();
  EXPECT_GE(log.Count(qe::LogLevel::Error), 1) << log.All();
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'coins'"), "11");
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'lang'"), "sv");

  // Gone again with nothing left to commit: the quit's Save still brings it back.
  for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm"}) fs::remove(dir.File(name));
  store->Save();
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'coins'"), "11");
}

// Another program holding the write lock for a moment is no damage: the frame's writes wait
// for the next commit and nothing is moved aside.
TEST(StoreDamage, BusyFileKeepsTheWritesForLater) {
  TempFolder dir;
  LogCapture log;
  auto store = qe::OpenSqliteStore(dir.path());
  store->SetInt("coins", 1);
  store->CommitFrame();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  store->SetInt("coins", 2);
  store->CommitFrame();
  store->CommitFrame();
  EXPECT_EQ(log.Count(qe::LogLevel::Warning), 1) << log.All();
  EXPECT_EQ(log.Count(qe::LogLevel::Error), 0) << log.All();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  store->CommitFrame();  // a frame without writes of its own still owes the earlier ones
  EXPECT_EQ(RawQuery(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'coins'"), "2");
  EXPECT_FALSE(Exists(dir.File("prefs.db.damaged-1")));
}

}  // namespace
