#include "platform/store/prefs.h"

#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/base/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// How long a statement waits for a lock held by another connection (a second running copy of
// the game) before it fails, in milliseconds. Kept short because it stalls the main thread.
constexpr int kBusyTimeoutMs = 500;

// The `type` column: which getter a row answers to.
constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;

// One row per key. `value` has no declared type so SQLite keeps each value exactly as bound
// (INTEGER for ints, REAL for floats). It may be NULL: SQLite stores a bound NaN as NULL, and a
// float row holding NULL reads back as NaN. The key is TEXT with SQLite's default BINARY
// collation, so keys compare byte for byte and are case-sensitive.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key TEXT NOT NULL PRIMARY KEY,"
    "  type INTEGER NOT NULL,"
    "  value"
    ") WITHOUT ROWID";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";

// What the constructor does with a store file it could not use.
enum class Verdict {
  Ready,
  Unusable,     // not a database, damaged, or not a preferences store: move it aside
  Unavailable,  // may well be fine but cannot be used now (locked, read-only, I/O): leave it
};

Verdict classify(int rc, const fs::path& file) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // our statements do not fit the tables in the file: not our store
      return Verdict::Unusable;
    case SQLITE_CANTOPEN: {
      // A regular file we cannot open is moved aside; a directory or a missing folder is not.
      std::error_code ec;
      return fs::is_regular_file(file, ec) ? Verdict::Unusable : Verdict::Unavailable;
    }
    default:  // SQLITE_BUSY, SQLITE_LOCKED, SQLITE_READONLY, SQLITE_IOERR, SQLITE_FULL, ...
      return Verdict::Unavailable;
  }
}

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

// Renames a bad store out of the way, together with its write-ahead log, which holds its latest
// changes: the pair is kept exactly as found (for a bug report), and the fresh store does not
// start beside another file's log. The shared-memory index is derived from the log and is simply
// removed. Returns the new name, or nullopt with `error`.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
  const std::string stamp = ".corrupt-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  fs::path aside;
  for (int n = 0;; ++n) {
    aside = withSuffix(file, stamp + (n ? "-" + std::to_string(n) : ""));
    if (!fs::exists(aside, ec) && !fs::exists(withSuffix(aside, "-wal"), ec)) break;
  }
  fs::rename(file, aside, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  const fs::path wal = withSuffix(file, "-wal");
  if (fs::exists(wal, ec)) {
    // An empty log holds nothing (SQLite makes one when it merely reads a store in WAL mode).
    if (fs::file_size(wal, ec) == 0 && !ec)
      fs::remove(wal, ec);
    else
      fs::rename(wal, withSuffix(aside, "-wal"), ec);
    if (ec) fs::remove(wal, ec);
    if (fs::exists(wal, ec)) {
      error = "its write-ahead log " + wal.string() + " could not be moved or removed";
      return std::nullopt;
    }
  }
  fs::remove(withSuffix(file, "-shm"), ec);
  return aside;
}

bool sameValue(const std::variant<int, float>& a, const std::variant<int, float>& b) {
  if (a.index() != b.index()) return false;
  if (a.index() == 0) return std::get<int>(a) == std::get<int>(b);
  // Bitwise, so that 0.0 and -0.0 are both kept and NaN is not rewritten every time.
  return std::bit_cast<std::uint32_t>(std::get<float>(a)) ==
         std::bit_cast<std::uint32_t>(std::get<float>(b));
}

}  // namespace

struct Prefs::Store {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  std::string lastError;  // message of the last failed write

  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    sqlite3_finalize(removeAll);
    // The last connection to close checkpoints the write-ahead log into the file.
    sqlite3_close_v2(db);
  }

  struct Opened {
    Verdict verdict = Verdict::Ready;
    std::string reason;  // why the file could not be used
    std::unique_ptr<Store> store;
    std::unordered_map<std::string, Value> values;
  };

  // Opens the file, proves it is an intact preferences store, and loads every value.
  static Opened open(const fs::path& file) {
    Opened out;
    auto s = std::make_unique<Store>();
    auto fail = [&](int rc) {
      out.verdict = classify(rc, file);
      out.reason = s->db ? sqlite3_errmsg(s->db) : sqlite3_errstr(rc);
      return std::move(out);
    };

    int rc =
        sqlite3_open_v2(file.c_str(), &s->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(s->db, 1);
    sqlite3_busy_timeout(s->db, kBusyTimeoutMs);
    // Until the file is proven sound, closing must not checkpoint its log into it (and delete
    // the log): a bad store is moved aside exactly as it was found.
    sqlite3_db_config(s->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The full integrity check, not quick_check: the store is a few dozen small rows in a few
    // pages, so the full check costs next to nothing at start-up and also checks the key index.
    {
      sqlite3_stmt* check = nullptr;
      rc = sqlite3_prepare_v2(s->db, "PRAGMA integrity_check", -1, &check, nullptr);
      if (rc != SQLITE_OK) return fail(rc);
      std::string verdict;
      while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        if (verdict.empty()) {
          const unsigned char* text = sqlite3_column_text(check, 0);
          verdict = text ? reinterpret_cast<const char*>(text) : "?";
        }
      }
      sqlite3_finalize(check);
      if (rc != SQLITE_DONE) return fail(rc);
      if (verdict != "ok") {
        out.verdict = Verdict::Unusable;
        out.reason = "integrity check: " + verdict;
        return out;
      }
    }
    // A `prefs` table made by some other program is found out now, while nothing has been
    // written: preparing a statement only reads the schema.
    {
      sqlite3_stmt* probe = nullptr;
      rc = sqlite3_prepare_v2(s->db, "SELECT 1 FROM sqlite_schema WHERE name = 'prefs'", -1, &probe,
                              nullptr);
      if (rc != SQLITE_OK) return fail(rc);
      rc = sqlite3_step(probe);
      sqlite3_finalize(probe);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
      if (rc == SQLITE_ROW) {
        for (const char* sql : {kSelectAll, kUpsert, kDelete}) {
          rc = sqlite3_prepare_v2(s->db, sql, -1, &probe, nullptr);
          sqlite3_finalize(probe);
          if (rc != SQLITE_OK) return fail(rc);
        }
      }
    }
    if (sqlite3_db_readonly(s->db, "main") == 1) {
      out.verdict = Verdict::Unavailable;
      out.reason = "the file is read-only";
      return out;
    }

    // WAL with synchronous=NORMAL: a commit is appended to the log with write() and is in the
    // operating system's cache when the call returns, so it survives the game being killed or
    // crashing at any moment. Power loss may drop the last commits but cannot damage the file.
    // FULL would fsync on every change, stalling the main thread on slow storage for no gain
    // against a crash of the game itself.
    {
      sqlite3_stmt* mode = nullptr;
      rc = sqlite3_prepare_v2(s->db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
      if (rc != SQLITE_OK) return fail(rc);
      rc = sqlite3_step(mode);
      std::string journal;
      if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(mode, 0);
        journal = text ? reinterpret_cast<const char*>(text) : "";
      }
      sqlite3_finalize(mode);
      if (rc != SQLITE_ROW) return fail(rc);
      if (journal != "wal") {
        // Still safe (a rollback journal), only slower; worth knowing about.
        Log::warning("Preferences store " + file.string() + ": journal mode is \"" + journal +
                     "\", not WAL");
      }
    }
    if ((rc = sqlite3_exec(s->db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)))
      return fail(rc);
    if ((rc = sqlite3_exec(s->db, kCreateTable, nullptr, nullptr, nullptr))) return fail(rc);

    for (auto [sql, stmt] : {std::pair{kUpsert, &s->upsert}, std::pair{kDelete, &s->remove},
                             std::pair{kDeleteAll, &s->removeAll}}) {
      if ((rc = sqlite3_prepare_v3(s->db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr)))
        return fail(rc);
    }

    sqlite3_stmt* select = nullptr;
    if ((rc = sqlite3_prepare_v2(s->db, kSelectAll, -1, &select, nullptr))) return fail(rc);
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
      std::string key(text ? text : "", size_t(sqlite3_column_bytes(select, 0)));
      const int type = sqlite3_column_int(select, 1);
      const int stored = sqlite3_column_type(select, 2);
      if (type == kTypeInt && stored == SQLITE_INTEGER) {
        const sqlite3_int64 v = sqlite3_column_int64(select, 2);
        if (v >= INT_MIN && v <= INT_MAX) out.values.insert_or_assign(std::move(key), int(v));
      } else if (type == kTypeFloat && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
        out.values.insert_or_assign(std::move(key), float(sqlite3_column_double(select, 2)));
      } else if (type == kTypeFloat && stored == SQLITE_NULL) {
        out.values.insert_or_assign(std::move(key), std::numeric_limits<float>::quiet_NaN());
      }
      // Any other row was not written by this class; it reads as missing.
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
      out.values.clear();
      return fail(rc);
    }

    // Proven sound: a clean close may now checkpoint the log into the file again.
    sqlite3_db_config(s->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    out.store = std::move(s);
    return out;
  }

  // One statement each; alone (autocommit) it is its own transaction.
  bool put(const std::string& key, const Value& value) {
    sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) {
      sqlite3_bind_int(upsert, 2, kTypeInt);
      sqlite3_bind_int(upsert, 3, *i);
    } else {
      sqlite3_bind_int(upsert, 2, kTypeFloat);
      sqlite3_bind_double(upsert, 3, double(std::get<float>(value)));
    }
    return run(upsert);
  }
  bool erase(const std::string& key) {
    sqlite3_bind_text(remove, 1, key.data(), int(key.size()), SQLITE_STATIC);
    return run(remove);
  }
  bool eraseAll() { return run(removeAll); }

  bool applyOne(const Change& change) {
    switch (change.kind) {
      case Change::Kind::Set:
        return put(change.key, change.value);
      case Change::Kind::Delete:
        return erase(change.key);
      case Change::Kind::DeleteAll:
        return eraseAll();
    }
    return false;
  }

  // Every change in one transaction (a single change needs none of its own).
  bool apply(const std::vector<Change>& changes) {
    if (changes.size() == 1) return applyOne(changes.front());
    return transaction([&] {
      for (const Change& c : changes)
        if (!applyOne(c)) return false;
      return true;
    });
  }

  // Replaces the whole table with `values` in one transaction (after earlier writes failed).
  bool rewrite(const std::unordered_map<std::string, Value>& values) {
    return transaction([&] {
      if (!eraseAll()) return false;
      for (const auto& [key, value] : values)
        if (!put(key, value)) return false;
      return true;
    });
  }

  std::function<bool()> hook;  // tests: false fails the statement about to run

 private:
  template <class Body>
  bool transaction(Body body) {
    // IMMEDIATE takes the write lock at once, so a busy store fails here, before any write.
    bool ok = exec("BEGIN IMMEDIATE") && body() && exec("COMMIT");
    // A failed COMMIT (busy) leaves the transaction open: roll it back so the file holds none of
    // it and the next write starts clean.
    if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
  }
  bool hookRefuses() {
    if (!hook || hook()) return false;
    lastError = "statement refused by the test hook";
    return true;
  }
  bool run(sqlite3_stmt* stmt) {
    if (hookRefuses()) return false;
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) lastError = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  }
  bool exec(const char* sql) {
    if (hookRefuses()) return false;
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    lastError = sqlite3_errmsg(db);
    return false;
  }
};

Prefs::Prefs() = default;

Prefs::Prefs(const std::filesystem::path& file) : file_(file) {
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);

  Store::Opened opened = Store::open(file_);
  if (opened.verdict == Verdict::Unavailable) {
    Log::error("Preferences store " + file_.string() + " cannot be used (" + opened.reason +
               "); left it untouched, nothing will be saved this session");
    return;
  }
  if (opened.verdict == Verdict::Unusable) {
    const std::string reason = opened.reason;
    std::string error;
    const std::optional<fs::path> aside = moveAside(file_, error);
    if (!aside) {
      Log::error("Preferences store " + file_.string() + " is unusable (" + reason +
                 ") and could not be moved aside (" + error +
                 "); nothing will be saved this session");
      return;
    }
    movedAside_ = true;
    opened = Store::open(file_);
    if (opened.verdict != Verdict::Ready) {
      Log::error("Preferences store " + file_.string() + " is unusable (" + reason +
                 "); moved it to " + aside->string() + ", but a fresh store could not be made (" +
                 opened.reason + "); nothing will be saved this session");
      return;
    }
    Log::warning("Preferences store " + file_.string() + " is unusable (" + reason +
                 "); moved it to " + aside->string() + " and started a fresh store");
  }
  store_ = std::move(opened.store);
  values_ = std::move(opened.values);
}

Prefs::~Prefs() {
  std::lock_guard lock(mutex_);
  if (store_ && resyncNeeded_ && !store_->rewrite(values_)) {
    Log::error("Preferences store " + file_.string() + ": " + std::to_string(failedWrites_) +
               " change(s) of this session could not be saved (" + store_->lastError + ")");
  }
}

int Prefs::getInt(const std::string& key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float Prefs::getFloat(const std::string& key, float defaultValue) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

void Prefs::setInt(const std::string& key, int value) { set(key, value); }
void Prefs::setFloat(const std::string& key, float value) { set(key, value); }

void Prefs::set(const std::string& key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (sameValue(it->second, value)) return;  // already stored (or queued for the rewrite)
    it->second = value;
  } else {
    values_.emplace(key, value);
  }
  change({Change::Kind::Set, key, value});
}

bool Prefs::hasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) != 0;
}

void Prefs::deleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (values_.erase(key) == 0) return;
  change({Change::Kind::Delete, key, 0});
}

void Prefs::deleteAll() {
  std::lock_guard lock(mutex_);
  if (values_.empty() && !resyncNeeded_) return;
  values_.clear();
  change({Change::Kind::DeleteAll, {}, 0});
}

bool Prefs::batch(const std::function<void()>& changes) {
  {
    std::lock_guard lock(mutex_);
    ++batchDepth_;
  }
  // The lock is not held while `changes` runs: it calls back into the setters.
  auto end = [this] {
    std::lock_guard lock(mutex_);
    if (--batchDepth_ > 0) return true;  // the outermost batch saves everything
    std::vector<Change> done = std::move(batched_);
    batched_.clear();
    return done.empty() ? (store_ || file_.empty()) : persist(done);
  };
  try {
    changes();
  } catch (...) {
    end();  // what was changed before the throw is saved, as the plain setters would have
    throw;
  }
  return end();
}

void Prefs::setStatementHookForTests(std::function<bool()> hook) {
  std::lock_guard lock(mutex_);
  if (store_) store_->hook = std::move(hook);
}

const std::filesystem::path& Prefs::file() const { return file_; }
bool Prefs::movedAside() const { return movedAside_; }

void Prefs::change(Change change) {
  if (batchDepth_ > 0) {
    batched_.push_back(std::move(change));
    return;
  }
  persist({std::move(change)});
}

bool Prefs::persist(const std::vector<Change>& changes) {
  if (!store_) return file_.empty();
  // After a failure the file no longer matches memory: rewriting it whole also saves these.
  const bool ok = resyncNeeded_ ? store_->rewrite(values_) : store_->apply(changes);
  if (ok) {
    if (failedWrites_ > 0) {
      Log::info("Preferences store " + file_.string() + ": saving works again; " +
                std::to_string(failedWrites_) + " failed change(s) are now saved");
    }
    failedWrites_ = 0;
    resyncNeeded_ = false;
    return true;
  }
  // The values stay in memory so the game carries on; the store is rewritten whole on the next
  // change (or at close). Only the first failure of a run is logged: a full disk would otherwise
  // get a line for every change, and the log file lives on that same disk.
  if (failedWrites_ == 0) {
    auto describe = [](const Change& c) {
      return c.kind == Change::Kind::DeleteAll ? std::string("the removal of every key")
                                               : "a change to \"" + c.key + "\"";
    };
    const std::string what = changes.size() == 1
                                 ? describe(changes.front())
                                 : "a batch of " + std::to_string(changes.size()) +
                                       " changes, from " + describe(changes.front());
    Log::error("Preferences store " + file_.string() + ": could not save " + what + " (" +
               store_->lastError +
               "); keeping it for this session and retrying on the next change");
  }
  failedWrites_ += int(changes.size());
  resyncNeeded_ = true;
  return false;
}

}  // namespace ink
