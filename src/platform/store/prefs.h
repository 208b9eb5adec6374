// Persisted preferences: integers and floats under case-sensitive string keys, kept in a small
// SQLite database in the data directory. Every change is written when it is made; reads come
// from a copy in memory loaded at open, so reading a key every frame costs a hash lookup.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

namespace ink {

class Prefs {
 public:
  // Opens (or creates) the store file. A file that is not a database, is damaged, or holds some
  // other program's tables is renamed aside (prefs.db.corrupt-<unix time>[-n]) with one warning
  // in the log, and a fresh empty store takes its place. A store that is only unavailable for
  // now (locked by another running copy of the game, read-only, disk error) is left untouched
  // and this session runs without saving. Never throws.
  explicit Prefs(const std::filesystem::path& file);
  // An in-memory store (no file) for tests and headless runs that ask for no persistence.
  Prefs();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A key that is missing or holds the other type reads as the default.
  int getInt(const std::string& key, int defaultValue = 0) const;
  float getFloat(const std::string& key, float defaultValue = 0.f) const;
  // Written to disk before returning. Writing a key with the other type replaces it.
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  bool hasKey(const std::string& key) const;
  void deleteKey(const std::string& key);
  void deleteAll();

  // The store file; empty for an in-memory store.
  const std::filesystem::path& file() const;
  // True when the constructor moved a bad file aside (for tests and the UI).
  bool movedAside() const;

 private:
  struct Store;  // the SQLite side, kept out of this header
  using Value = std::variant<int, float>;
  struct Change {  // one change to persist: a value to store, or a key (or all keys) to delete
    enum class Kind { Set, Delete, DeleteAll } kind;
    const std::string* key;
    Value value;
  };

  void set(const std::string& key, Value value);
  void persist(const Change& change);

  std::filesystem::path file_;
  bool movedAside_ = false;
  std::unordered_map<std::string, Value> values_;
  std::unique_ptr<Store> store_;  // null: nothing is saved (in-memory store, or file unavailable)
  // After a failed write the file no longer matches values_; the next write rewrites it whole.
  bool resyncNeeded_ = false;
  int failedWrites_ = 0;  // since the last successful write, for the recovery log line
  // The game calls in from the main thread; the lock only guards against a stray worker thread.
  mutable std::mutex mutex_;
};

}  // namespace ink
