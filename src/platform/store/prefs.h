// Persisted preferences: integers and floats under case-sensitive string keys, kept in a small
// SQLite database in the data directory. Every change is written when it is made, in a
// transaction of its own, or together with the other changes of a batch in one transaction;
// reads come from a copy in memory loaded at open, so reading a key every frame costs a hash
// lookup.
//
// One store belongs to one running copy of the game: the store holds an advisory lock
// (<file>.lock, with the holder's process id in it) for as long as it is open, so a second copy
// on the same save folder is told so and never overwrites the first one's progress with its own
// stale copy. Another program that keeps the file busy (a backup, the sqlite3 shell) costs a
// frame at most kBusyWaitsPerAttempt waits of 1 ms: the change is kept and retried once a frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ink {

class Prefs {
 public:
  // Opens (or creates) the store file. A file that is not a database, is damaged, or is not a
  // preferences store (a database without our table, or with any table, view, index or trigger
  // besides it) is renamed aside (prefs.db.corrupt-<unix time>[-n]) with one warning in the
  // log, and a fresh empty store takes its place. A store that is only unavailable for now
  // (locked by another program past a short wait, read-only, disk error) is left untouched and
  // this session runs without saving. A store held by another running copy of the game is not
  // opened at all (inUseByAnotherCopy()); this one then keeps its values in memory only. Never
  // throws.
  explicit Prefs(const std::filesystem::path& file);
  // An in-memory store (no file) for tests and headless runs that ask for no persistence.
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A key that is missing or holds the other type reads as the default.
  int getInt(const std::string& key, int defaultValue = 0) const;
  float getFloat(const std::string& key, float defaultValue = 0.f) const;
  // Written to disk before returning (unless the file is busy: see retryPending). Writing a key
  // with the other type replaces it.
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  bool hasKey(const std::string& key) const;
  void deleteKey(const std::string& key);
  void deleteAll();

  // Runs `changes` and saves every change it makes to this store in ONE transaction, so a crash
  // or a failed write leaves the file with all of them or none. Inside, reads see each change at
  // once (a counter can be read, raised and read again). A batch begun inside another joins the
  // outer one, which saves everything when it ends. Returns false when the batch could not be
  // saved: its values stay in memory and are saved later (retryPending, the next change, or at
  // close), as after any failed write. An in-memory store has nothing to save and returns true.
  bool batch(const std::function<void()>& changes);

  // Changes kept after a failed write (the file busy in another program, a full disk) are saved
  // again, rewriting the file whole in one transaction. The engine calls this once a frame; while
  // the file is busy the setters leave it alone, so a frame waits for it at most once (one
  // attempt of at most kBusyWaitsPerAttempt waits). Returns true when nothing is left to save.
  bool retryPending();
  // True while some change of this session waits to be saved (never for a store that saves
  // nothing: in memory, unavailable, or held by another copy).
  bool hasPending() const;
  // How often the store has waited (1 ms each) for another connection's lock since it opened.
  long busyWaits() const;
  static constexpr int kBusyWaitsPerAttempt = 2;

  // True when another running copy of the game holds this store: nothing is read from the file
  // or saved to it. otherCopyPid() is that copy's process id as its lock file says (0: unknown).
  bool inUseByAnotherCopy() const;
  long otherCopyPid() const;

  // Tests only: called before each statement the store runs on its file (BEGIN, each write,
  // COMMIT); returning false makes that statement fail as a disk error would. Null removes it.
  void setStatementHookForTests(std::function<bool()> hook);

  // The store file; empty for an in-memory store.
  const std::filesystem::path& file() const;
  // True when the constructor moved a bad file aside (for tests and the UI).
  bool movedAside() const;

 private:
  struct Store;  // the SQLite side, kept out of this header
  using Value = std::variant<int, float>;
  struct Change {  // one change to persist: a value to store, or a key (or all keys) to delete
    enum class Kind { Set, Delete, DeleteAll } kind;
    std::string key;
    Value value;
  };

  void set(const std::string& key, Value value);
  // Saves at once, or queues for the batch in progress. Called with mutex_ held.
  void change(Change change);
  bool persist(const std::vector<Change>& changes);  // false: kept for the rewrite
  bool resync();                                     // the whole file rewritten from values_
  void noteFailure(const std::string& what, size_t changes);

  std::filesystem::path file_;
  bool movedAside_ = false;
  std::unordered_map<std::string, Value> values_;
  std::unique_ptr<Store> store_;  // null: nothing is saved (in-memory store, or file unavailable)
  // After a failed write the file no longer matches values_; the next write rewrites it whole.
  bool resyncNeeded_ = false;
  int failedWrites_ = 0;          // since the last successful write, for the recovery log line
  bool busy_ = false;             // the last write found the file locked: wait for retryPending
  bool waitedThisFrame_ = false;  // a write already waited for the lock since the last retry
  int lockFd_ = -1;               // the copy lock, held while the store is open
  long otherCopyPid_ = -1;        // >= 0: another copy holds the lock
  int batchDepth_ = 0;            // batches begun and not ended; > 0: changes wait in batched_
  std::vector<Change> batched_;
  // The game calls in from the main thread; the lock only guards against a stray worker thread.
  mutable std::mutex mutex_;
};

}  // namespace ink
