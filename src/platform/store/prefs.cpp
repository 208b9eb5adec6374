#include "platform/store/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/base/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// How long opening the store waits for a lock held by another connection, in milliseconds. The
// store opens once, before the first frame; a file still locked then is left alone.
constexpr int kOpenBusyTimeoutMs = 500;
// While the game runs, a write waits for another connection's lock Prefs::kBusyWaitsPerAttempt
// times this long (milliseconds) and then gives up for this frame: the change is kept.
constexpr int kBusyWaitMs = 1;
// At close, changes still kept get a longer wait (milliseconds): the game is on its way out, and
// this is the last chance to save them.
constexpr int kExitBusyTimeoutMs = 2000;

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

// The copy lock: flock() on <file>.lock. The kernel drops it when the process ends, however it
// ends, so a killed copy never leaves a stale lock behind; the descriptor is close-on-exec, so a
// program the game starts (the desktop's URI opener) does not carry it on after the game exits.
struct CopyLock {
  int fd = -1;          // held
  long otherPid = -1;   // >= 0: another process holds it (0: its id is unknown)
  std::string problem;  // why no lock could be taken, when neither of the above
};

CopyLock takeCopyLock(const fs::path& lockFile) {
  CopyLock out;
  const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    out.problem = std::strerror(errno);
    return out;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      char text[32] = {};
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      out.otherPid = n > 0 ? std::max(0L, std::strtol(text, nullptr, 10)) : 0;
    } else {
      out.problem = std::strerror(errno);
    }
    ::close(fd);
    return out;
  }
  // Our process id, for the message the next copy gives (which goes without it if this fails).
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  out.fd = fd;
  return out;
}

bool isBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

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
  std::string lastError;         // message of the last failed write
  bool lastFailureBusy = false;  // it failed because another connection held the lock
  long busyWaits = 0;            // waits for another connection's lock, kBusyWaitMs each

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
    sqlite3_busy_timeout(s->db, kOpenBusyTimeoutMs);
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
    // The store is ours when the file holds our table and nothing else; an empty database is a
    // fresh store. Anything else in it belongs to some other program, which would find our
    // writes in its file, so it is found out now, while nothing has been written. Names that
    // begin with "sqlite_" are SQLite's own.
    {
      sqlite3_stmt* schema = nullptr;
      rc = sqlite3_prepare_v2(s->db,
                              "SELECT type, name FROM sqlite_schema "
                              "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                              -1, &schema, nullptr);
      if (rc != SQLITE_OK) return fail(rc);
      bool ours = false;
      std::string foreign;
      while ((rc = sqlite3_step(schema)) == SQLITE_ROW) {
        auto text = [&](int column) {
          const unsigned char* t = sqlite3_column_text(schema, column);
          return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        const std::string type = text(0), name = text(1);
        if (type == "table" && name == "prefs")
          ours = true;
        else if (foreign.empty())
          foreign = type + " \"" + name + "\"";
      }
      sqlite3_finalize(schema);
      if (rc != SQLITE_DONE) return fail(rc);
      if (!foreign.empty()) {
        out.verdict = Verdict::Unusable;
        out.reason = "not a preferences store: it holds the " + foreign;
        return out;
      }
      // A `prefs` table of another shape (some other program's) fails to take our statements.
      if (ours) {
        for (const char* sql : {kSelectAll, kUpsert, kDelete}) {
          sqlite3_stmt* probe = nullptr;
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
    // From now on writes happen inside frames: a lock held elsewhere gets only a short wait.
    sqlite3_busy_handler(s->db, &Store::onBusy, s.get());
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

  // The game is closing: kept changes may wait longer for another connection's lock.
  void waitLongerForLocks() { sqlite3_busy_timeout(db, kExitBusyTimeoutMs); }

 private:
  static int onBusy(void* self, int waitsSoFar) {
    if (waitsSoFar >= Prefs::kBusyWaitsPerAttempt) return 0;  // give up: SQLITE_BUSY
    ++static_cast<Store*>(self)->busyWaits;
    sqlite3_sleep(kBusyWaitMs);
    return 1;
  }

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
    lastFailureBusy = false;
    return true;
  }
  bool failed(int rc) {
    lastError = sqlite3_errmsg(db);
    lastFailureBusy = isBusy(rc);
    return false;
  }
  bool run(sqlite3_stmt* stmt) {
    if (hookRefuses()) return false;
    const int rc = sqlite3_step(stmt);
    const bool ok = rc == SQLITE_DONE || failed(rc);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
  }
  bool exec(const char* sql) {
    if (hookRefuses()) return false;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || failed(rc);
  }
};

Prefs::Prefs() = default;

Prefs::Prefs(const std::filesystem::path& file) : file_(file) {
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);

  // The copy lock comes first: a second copy must not so much as read the file, since the first
  // may change anything it would read.
  const CopyLock copyLock = takeCopyLock(withSuffix(file_, ".lock"));
  if (copyLock.otherPid >= 0) {
    otherCopyPid_ = copyLock.otherPid;
    Log::error("Preferences store " + file_.string() + " is in use by another running copy of " +
               "the game (" +
               (otherCopyPid_ > 0 ? "process " + std::to_string(otherCopyPid_)
                                  : std::string("process id unknown")) +
               "); this copy reads and saves nothing");
    return;
  }
  lockFd_ = copyLock.fd;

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
  if (lockFd_ < 0) {
    Log::warning("Preferences store " + file_.string() + ": no lock against a second copy of " +
                 "the game (" + copyLock.problem + "); two copies on this folder would " +
                 "overwrite each other's progress");
  }
}

Prefs::~Prefs() {
  std::lock_guard lock(mutex_);
  if (store_ && resyncNeeded_) {
    store_->waitLongerForLocks();
    if (!store_->rewrite(values_)) {
      Log::error("Preferences store " + file_.string() + ": " + std::to_string(failedWrites_) +
                 " change(s) of this session could not be saved (" + store_->lastError + ")");
    }
  }
  store_.reset();  // the file closed (and its log folded in) before another copy may open it
  if (lockFd_ >= 0) ::close(lockFd_);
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
bool Prefs::inUseByAnotherCopy() const { return otherCopyPid_ >= 0; }
long Prefs::otherCopyPid() const { return std::max(0L, otherCopyPid_); }

bool Prefs::hasPending() const {
  std::lock_guard lock(mutex_);
  return store_ && resyncNeeded_;
}

long Prefs::busyWaits() const {
  std::lock_guard lock(mutex_);
  return store_ ? store_->busyWaits : 0;
}

bool Prefs::retryPending() {
  std::lock_guard lock(mutex_);
  if (!store_ || !resyncNeeded_) return true;
  if (batchDepth_ > 0) return false;  // the batch saves when it ends
  if (waitedThisFrame_) {
    // A write of this frame has already waited for the lock once: the next frame tries.
    waitedThisFrame_ = false;
    return false;
  }
  return resync();
}

void Prefs::change(Change change) {
  if (batchDepth_ > 0) {
    batched_.push_back(std::move(change));
    return;
  }
  persist({std::move(change)});
}

bool Prefs::persist(const std::vector<Change>& changes) {
  if (!store_) return file_.empty();
  if (busy_) {
    // Another program holds the file: the change waits in memory for retryPending, so this
    // frame does not wait for the lock again.
    failedWrites_ += int(changes.size());
    return false;
  }
  if (resyncNeeded_) {
    // After a failure the file no longer matches memory: rewriting it whole also saves these.
    if (resync()) return true;
    failedWrites_ += int(changes.size());
    return false;
  }
  if (store_->apply(changes)) return true;
  auto describe = [](const Change& c) {
    return c.kind == Change::Kind::DeleteAll ? std::string("the removal of every key")
                                             : "a change to \"" + c.key + "\"";
  };
  noteFailure(changes.size() == 1 ? describe(changes.front())
                                  : "a batch of " + std::to_string(changes.size()) +
                                        " changes, from " + describe(changes.front()),
              changes.size());
  return false;
}

bool Prefs::resync() {
  if (store_->rewrite(values_)) {
    if (failedWrites_ > 0) {
      Log::info("Preferences store " + file_.string() + ": saving works again; " +
                std::to_string(failedWrites_) + " failed change(s) are now saved");
    }
    failedWrites_ = 0;
    resyncNeeded_ = false;
    busy_ = false;
    return true;
  }
  busy_ = store_->lastFailureBusy;
  waitedThisFrame_ = busy_;
  return false;
}

void Prefs::noteFailure(const std::string& what, size_t changes) {
  // The values stay in memory so the game carries on; the file is rewritten whole later. Only
  // the first failure of a run is logged: a full disk would otherwise get a line for every
  // change, and the log file lives on that same disk.
  busy_ = store_->lastFailureBusy;
  waitedThisFrame_ = busy_;
  if (failedWrites_ == 0) {
    Log::error("Preferences store " + file_.string() + ": could not save " + what + " (" +
               store_->lastError + "); keeping it for this session and retrying " +
               (busy_ ? "every frame while the file is busy" : "on the next change"));
  }
  failedWrites_ += int(changes);
  resyncNeeded_ = true;
}

}  // namespace ink
