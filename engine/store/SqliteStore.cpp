// The real store: the memory copy over an SQLite file in write-ahead-log mode.
//
// Per-frame commits run with synchronous=NORMAL: a committed frame survives a crash of the
// process (it is in the log before COMMIT returns), only a power cut may take the last few.
// Save (pause, quit) commits with synchronous=FULL and checkpoints, which makes it all durable.
// Automatic checkpoints are off so no frame pays for one.
#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/PrefsMirror.h"

namespace qe {
namespace {

namespace fs = std::filesystem;

// Values of the type column.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;  // the float's 32 bits as an integer: NaN payloads and -0 survive
constexpr int kTypeString = 3;

// A run that never pauses still checkpoints now and then, so the log cannot grow without bound.
constexpr int kWalPagesBeforeCheckpoint = 4096;

// Opening waits this long for another connection's lock; a frame never waits longer.
constexpr int kBusyTimeoutMs = 50;

// `value` has no declared type, so SQLite keeps exactly what was bound.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL, "
    "value NOT NULL"
    ") WITHOUT ROWID";

struct Failure {
  int code = SQLITE_OK;
  std::string what;
};

bool IsBusy(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

class SqliteStore final : public PrefsMirror {
 public:
  explicit SqliteStore(const std::string& dir);
  ~SqliteStore() override;

  void CommitFrame() override;
  void Save() override;

 private:
  enum Stmt { kBegin, kCommit, kRollback, kUpsert, kDelete, kDeleteAll, kSyncFull, kSyncNormal, kStmtCount };

  // Opens and checks the file, loads its rows into memory when `load`, then sets it up for
  // writing. Nothing is written to the file before it has been read whole.
  bool Connect(Failure& failure, bool load);
  bool LoadAll(Failure& failure);
  // healthy false: close without the closing checkpoint, which would write into a bad file.
  void Disconnect(bool healthy);

  bool Run(const char* sql, Failure& failure, std::string* firstText = nullptr);
  bool Step(Stmt which, Failure& failure);
  bool Apply(const Op& op, Failure& failure);
  bool WriteSet(const std::string& key, const Value& value, Failure& failure);
  template <class Body>
  bool Transaction(Failure& failure, Body&& body);
  bool FileMoved(Failure& failure);
  bool WritePending(Failure& failure);
  bool WriteEverything(Failure& failure);

  enum class Aside { kMoved, kNothing, kFailed };

  void OnCommitFailed(const Failure& failure);
  void Rebuild();
  Aside MoveAside(std::string& movedTo);
  void RemoveFiles();
  void Checkpoint(int mode);
  void Fail(Failure& failure, int code) const;

  static int OnWalCommit(void* self, sqlite3*, const char*, int pages) {
    static_cast<SqliteStore*>(self)->walPages_ = pages;
    return SQLITE_OK;
  }

  std::string file_;  // dir + "/prefs.db"
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  int walPages_ = 0;
  // Memory holds progress that no file does (the last fresh write failed); retried on Save.
  bool rewriteOwed_ = false;
  // Whatever sits at file_ is our own failed fresh write: it may go, it holds nothing of value.
  bool leftoverIsOurs_ = false;
  bool busyReported_ = false;
};

SqliteStore::SqliteStore(const std::string& dir) : PrefsMirror(/*keepLog=*/true) {
  const fs::path folder = dir.empty() ? fs::path(".") : fs::path(dir);
  file_ = (folder / "prefs.db").string();
  std::error_code ec;
  fs::create_directories(folder, ec);  // a failure shows up as a failed open below

  Failure failure;
  if (Connect(failure, /*load=*/true)) return;
  Disconnect(false);
  ClearMemory();

  if (IsBusy(failure.code)) {
    Log::Error("store: " + file_ + " is locked by another program (" + failure.what +
               "); this run keeps its progress in memory only");
    return;
  }
  std::string movedTo;
  if (MoveAside(movedTo) != Aside::kMoved) {
    Log::Error("store: cannot open " + file_ + " (" + failure.what + "); this run keeps its progress in memory only");
    return;
  }
  Log::Error("store: " + file_ + " is damaged (" + failure.what + "); moved it aside to " + movedTo +
             " and started fresh");
  if (!Connect(failure, /*load=*/false)) {
    Disconnect(false);
    Log::Error("store: cannot create " + file_ + " (" + failure.what + "); this run keeps its progress in memory only");
  }
}

SqliteStore::~SqliteStore() {
  if (rewriteOwed_) {
    Rebuild();
  } else {
    CommitFrame();
  }
  Disconnect(/*healthy=*/!rewriteOwed_);  // the last connection folds the log into the file
}

void SqliteStore::Fail(Failure& failure, int code) const {
  failure.code = code;
  failure.what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

bool SqliteStore::Connect(Failure& failure, bool load) {
  const int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Fail(failure, rc);
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  // Until the file has proven sound, closing must leave it and its log as they are.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

  // A garbage file opens without complaint and fails only at its first statement: this one.
  std::string verdict;
  if (!Run("PRAGMA quick_check", failure, &verdict)) return false;
  if (verdict != "ok") {
    failure = {SQLITE_CORRUPT, "quick_check: " + verdict};
    return false;
  }
  if (load) {
    std::string tables;
    if (!Run("SELECT count(*) FROM sqlite_master WHERE name = 'prefs'", failure, &tables)) return false;
    if (tables != "0" && !LoadAll(failure)) return false;
  }
  std::string mode;
  if (!Run("PRAGMA journal_mode=WAL", failure, &mode)) return false;
  if (mode != "wal") Log::Warn("store: " + file_ + " runs in journal mode " + mode + ", not wal");
  if (!Run("PRAGMA synchronous=NORMAL", failure)) return false;
  // Our own hook replaces the automatic checkpoint; it only counts the log's pages.
  sqlite3_wal_hook(db_, &SqliteStore::OnWalCommit, this);
  if (!Run(kSchema, failure)) return false;

  static constexpr const char* kSql[kStmtCount] = {
      "BEGIN IMMEDIATE",
      "COMMIT",
      "ROLLBACK",
      "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)",
      "DELETE FROM prefs WHERE key = ?1",
      "DELETE FROM prefs",
      "PRAGMA synchronous=FULL",
      "PRAGMA synchronous=NORMAL",
  };
  for (int i = 0; i < kStmtCount; ++i) {
    const int prc = sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr);
    if (prc != SQLITE_OK) {
      Fail(failure, prc);
      return false;
    }
  }
  return true;
}

void SqliteStore::Disconnect(bool healthy) {
  if (db_ && healthy) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  for (sqlite3_stmt*& stmt : stmts_) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  walPages_ = 0;
}

bool SqliteStore::Run(const char* sql, Failure& failure, std::string* firstText) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Fail(failure, rc);
    sqlite3_finalize(stmt);
    return false;
  }
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && firstText) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *firstText = text ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  if (rc != SQLITE_DONE) Fail(failure, rc);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

bool SqliteStore::LoadAll(Failure& failure) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    Fail(failure, rc);
    sqlite3_finalize(stmt);
    return false;
  }
  int skipped = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const int type = sqlite3_column_int(stmt, 1);
    const int storage = sqlite3_column_type(stmt, 2);
    const sqlite3_int64 number = sqlite3_column_int64(stmt, 2);
    if (type == kTypeInt && storage == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
      Load(std::move(key), Value(std::in_place_index<0>, static_cast<int32_t>(number)));
    } else if (type == kTypeFloat && storage == SQLITE_INTEGER && number >= 0 && number <= UINT32_MAX) {
      Load(std::move(key), Value(std::in_place_index<1>, std::bit_cast<float>(static_cast<uint32_t>(number))));
    } else if (type == kTypeString && storage == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      Load(std::move(key),
           Value(std::in_place_index<2>, std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 2)))));
    } else {
      ++skipped;
    }
  }
  if (rc != SQLITE_DONE) Fail(failure, rc);
  sqlite3_finalize(stmt);
  if (skipped > 0) {
    Log::Warn("store: skipped " + std::to_string(skipped) + " rows of unknown form in " + file_);
  }
  return rc == SQLITE_DONE;
}

bool SqliteStore::Step(Stmt which, Failure& failure) {
  sqlite3_stmt* stmt = stmts_[which];
  const int rc = sqlite3_step(stmt);
  const bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
  if (!ok) Fail(failure, rc);
  sqlite3_reset(stmt);
  return ok;
}

bool SqliteStore::WriteSet(const std::string& key, const Value& value, Failure& failure) {
  sqlite3_stmt* stmt = stmts_[kUpsert];
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const int32_t* i = std::get_if<int32_t>(&value)) {
    sqlite3_bind_int(stmt, 2, kTypeInt);
    sqlite3_bind_int64(stmt, 3, *i);
  } else if (const float* f = std::get_if<float>(&value)) {
    sqlite3_bind_int(stmt, 2, kTypeFloat);
    sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f));
  } else {
    const std::string& s = std::get<std::string>(value);
    sqlite3_bind_int(stmt, 2, kTypeString);
    sqlite3_bind_text(stmt, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  return Step(kUpsert, failure);
}

bool SqliteStore::Apply(const Op& op, Failure& failure) {
  switch (op.kind) {
    case Op::Kind::Set:
      return WriteSet(op.key, op.value, failure);
    case Op::Kind::Delete:
      sqlite3_bind_text(stmts_[kDelete], 1, op.key.data(), static_cast<int>(op.key.size()), SQLITE_STATIC);
      return Step(kDelete, failure);
    case Op::Kind::DeleteAll:
      return Step(kDeleteAll, failure);
  }
  return false;
}

template <class Body>
bool SqliteStore::Transaction(Failure& failure, Body&& body) {
  if (!Step(kBegin, failure)) return false;
  if (body() && Step(kCommit, failure)) return true;
  // A failed COMMIT may already have rolled back.
  if (!sqlite3_get_autocommit(db_)) {
    Failure ignored;
    Step(kRollback, ignored);
  }
  return false;
}

// Commits into a file deleted or renamed under us would succeed and vanish with it.
bool SqliteStore::FileMoved(Failure& failure) {
  int moved = 0;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || !moved) return false;
  failure = {SQLITE_READONLY_DBMOVED, "the file was deleted or moved"};
  return true;
}

bool SqliteStore::WritePending(Failure& failure) {
  if (FileMoved(failure)) return false;
  return Transaction(failure, [&] {
    for (const Op& op : Pending()) {
      if (!Apply(op, failure)) return false;
    }
    return true;
  });
}

bool SqliteStore::WriteEverything(Failure& failure) {
  return Transaction(failure, [&] {
    bool ok = Step(kDeleteAll, failure);
    ForEachSorted([&](const std::string& key, const Value& value) { ok = ok && WriteSet(key, value, failure); });
    return ok;
  });
}

void SqliteStore::CommitFrame() {
  if (Pending().empty()) return;
  if (!db_) {  // memory only, or waiting for the fresh write at the next Save
    ClearPending();
    return;
  }
  Failure failure;
  if (!WritePending(failure)) {
    OnCommitFailed(failure);
    return;
  }
  ClearPending();
  busyReported_ = false;
  if (walPages_ >= kWalPagesBeforeCheckpoint) Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
}

void SqliteStore::Save() {
  if (!db_) {
    if (rewriteOwed_) Rebuild();
    return;
  }
  Failure failure;
  bool ok = !FileMoved(failure) && Step(kSyncFull, failure) && (Pending().empty() || WritePending(failure));
  Failure ignored;
  Step(kSyncNormal, ignored);
  if (!ok) {
    OnCommitFailed(failure);
    return;
  }
  ClearPending();
  Checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
}

void SqliteStore::OnCommitFailed(const Failure& failure) {
  if (IsBusy(failure.code)) {
    // Someone else holds the file for a moment: keep the log and try again next frame.
    if (!busyReported_) Log::Warn("store: " + file_ + " is busy (" + failure.what + "); will retry");
    busyReported_ = true;
    return;
  }
  Log::Error("store: commit to " + file_ + " failed (" + failure.what + "); writing the memory copy to a fresh file");
  Rebuild();
}

void SqliteStore::Rebuild() {
  Disconnect(false);
  ClearPending();  // the fresh file gets everything
  rewriteOwed_ = true;
  if (leftoverIsOurs_) {
    RemoveFiles();
  } else {
    std::string movedTo;
    const Aside aside = MoveAside(movedTo);
    if (aside == Aside::kFailed) {
      Log::Error("store: cannot move " + file_ + " aside; progress is kept in memory until the next save");
      return;
    }
    if (aside == Aside::kMoved) Log::Error("store: moved the damaged " + file_ + " aside to " + movedTo);
  }
  leftoverIsOurs_ = true;
  Failure failure;
  if (Connect(failure, /*load=*/false) && Step(kSyncFull, failure) && WriteEverything(failure)) {
    Failure ignored;
    Step(kSyncNormal, ignored);
    Checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    rewriteOwed_ = false;
    leftoverIsOurs_ = false;
    return;
  }
  Disconnect(false);
  Log::Error("store: cannot write a fresh " + file_ + " (" + failure.what +
             "); progress is kept in memory until the next save");
}

SqliteStore::Aside SqliteStore::MoveAside(std::string& movedTo) {
  std::error_code ec;
  const char* const suffixes[] = {"", "-wal", "-shm"};
  bool present = false;
  for (const char* s : suffixes) present = present || fs::exists(fs::symlink_status(file_ + s, ec));
  if (!present) return Aside::kNothing;

  for (int n = 1; n < 100000; ++n) {
    const std::string base = file_ + ".damaged-" + std::to_string(n);
    bool taken = false;
    for (const char* s : suffixes) taken = taken || fs::exists(fs::symlink_status(base + s, ec));
    if (taken) continue;
    // The main file first: if it cannot move, nothing has moved.
    if (fs::exists(fs::symlink_status(file_, ec))) {
      fs::rename(file_, base, ec);
      if (ec) return Aside::kFailed;
    }
    for (const char* s : {"-wal", "-shm"}) {
      if (fs::exists(fs::symlink_status(file_ + s, ec))) {
        fs::rename(file_ + s, base + s, ec);
        // A log left behind would be replayed into the fresh file.
        if (ec) fs::remove(file_ + s, ec);
      }
    }
    movedTo = base;
    return Aside::kMoved;
  }
  return Aside::kFailed;
}

void SqliteStore::RemoveFiles() {
  std::error_code ec;
  for (const char* s : {"", "-wal", "-shm"}) fs::remove(file_ + s, ec);
}

void SqliteStore::Checkpoint(int mode) {
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, mode, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    walPages_ = 0;
  } else if (!IsBusy(rc)) {
    Log::Warn("store: checkpoint of " + file_ + " failed (" + sqlite3_errmsg(db_) + ")");
  }
}

}  // namespace

std::unique_ptr<KeyValueStore> OpenSqliteStore(const std::string& dir) {
  try {
    return std::make_unique<SqliteStore>(dir);
  } catch (const std::exception& e) {
    Log::Error(std::string("store: cannot open the save folder (") + e.what() + "); using a memory store");
  } catch (...) {
    Log::Error("store: cannot open the save folder; using a memory store");
  }
  return MakeMemoryStore();
}

}  // namespace qe
