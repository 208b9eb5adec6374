#include "platform/store/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/base/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

fs::path withSuffix(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// What SQLite itself says about the file, through a connection of its own.
std::string integrityCheck(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    } else {
      result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
  } else {
    result = "cannot open";
  }
  sqlite3_close(db);
  return result;
}

// "key=value" for every row of the file, in key order, read by a connection of its own (the
// store may still be open).
std::string rowsOnFile(const fs::path& file) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM prefs ORDER BY key", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      if (!out.empty()) out += ' ';
      out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out += '=';
      out += reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
  } else {
    out = "cannot open";
  }
  sqlite3_close(db);
  return out;
}

bool readInt(int fd, int& value) {
  size_t got = 0;
  char* p = reinterpret_cast<char*>(&value);
  while (got < sizeof value) {
    const ssize_t n = read(fd, p + got, sizeof value - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// Runs `body` in a forked copy of this test process, which then exits without running any
// destructor of this process. Returns what the child reported: empty when all its checks passed.
std::string inChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    close(fds[0]);
    std::string report;
    try {
      report = body();
    } catch (...) {
      report = "the child threw";
    }
    size_t done = 0;
    while (done < report.size()) {
      const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string report;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died: " + report;
  return report;
}

// A fresh folder per test, removed afterwards.
class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("inkfall-prefs-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.db";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    Log::setEcho(true);
  }

  // The files the store was moved aside to (its moved write-ahead logs not counted).
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("prefs.db.corrupt-", 0) == 0 && !name.ends_with("-wal"))
        out.push_back(entry.path());
    }
    return out;
  }

  fs::path dir_;
  fs::path file_;
};

// --- Semantics, for the in-memory store and the file store alike -------------------------------

class PrefsSemantics : public PrefsFileTest, public ::testing::WithParamInterface<bool> {
 protected:
  std::unique_ptr<Prefs> make() {
    return GetParam() ? std::make_unique<Prefs>(file_) : std::make_unique<Prefs>();
  }
};

TEST_P(PrefsSemantics, MissingKeysReadTheDefaultOfTheCall) {
  auto p = make();
  EXPECT_EQ(p->getInt("Coin"), 0);
  EXPECT_EQ(p->getInt("CanShowAd", 1), 1);
  EXPECT_EQ(p->getFloat("TimeShowAds"), 0.f);
  EXPECT_EQ(p->getFloat("TimeShowAds", 45.f), 45.f);
  EXPECT_FALSE(p->hasKey("Coin"));
  EXPECT_EQ(p->file(), GetParam() ? file_ : fs::path());
  EXPECT_FALSE(p->movedAside());
}

TEST_P(PrefsSemantics, IntsAndFloatsAreSeparateTypes) {
  auto p = make();
  p->setInt("Coin", 7);
  p->setFloat("TimeShowAds", 30.5f);
  EXPECT_EQ(p->getInt("Coin", -1), 7);
  EXPECT_EQ(p->getFloat("Coin", -1.f), -1.f);
  EXPECT_EQ(p->getFloat("TimeShowAds", -1.f), 30.5f);
  EXPECT_EQ(p->getInt("TimeShowAds", -1), -1);
  EXPECT_TRUE(p->hasKey("Coin"));
  EXPECT_TRUE(p->hasKey("TimeShowAds"));
}

TEST_P(PrefsSemantics, WritingTheOtherTypeReplacesTheKey) {
  auto p = make();
  p->setInt("K", 4);
  p->setFloat("K", 1.5f);
  EXPECT_EQ(p->getInt("K", -1), -1);
  EXPECT_EQ(p->getFloat("K", -1.f), 1.5f);
  p->setInt("K", 4);  // the int it held before: must not be skipped as "already stored"
  EXPECT_EQ(p->getInt("K", -1), 4);
  EXPECT_EQ(p->getFloat("K", -1.f), -1.f);
}

TEST_P(PrefsSemantics, KeysAreCaseSensitive) {
  auto p = make();
  p->setInt("Pen", 3);
  EXPECT_EQ(p->getInt("pen", -1), -1);
  EXPECT_FALSE(p->hasKey("PEN"));
  p->setInt("pen", 5);
  EXPECT_EQ(p->getInt("Pen"), 3);
  EXPECT_EQ(p->getInt("pen"), 5);
  p->deleteKey("PEN");
  EXPECT_TRUE(p->hasKey("Pen"));
  EXPECT_TRUE(p->hasKey("pen"));
}

TEST_P(PrefsSemantics, DeleteKeyAndDeleteAll) {
  auto p = make();
  p->setInt("a", 1);
  p->setFloat("b", 2.f);
  p->deleteKey("a");
  EXPECT_FALSE(p->hasKey("a"));
  EXPECT_EQ(p->getInt("a", -1), -1);
  EXPECT_EQ(p->getFloat("b"), 2.f);
  p->deleteKey("never-written");
  EXPECT_TRUE(p->hasKey("b"));
  p->deleteAll();
  EXPECT_FALSE(p->hasKey("b"));
  p->setInt("a", 9);  // the store still works after being emptied
  EXPECT_EQ(p->getInt("a"), 9);
}

// A batch: its changes are read back at once inside it, a batch inside it joins it, and all of
// them are saved together when the outermost ends.
TEST_P(PrefsSemantics, BatchChangesAreSeenAtOnceAndKeptTogether) {
  auto p = make();
  p->setInt("Coin", 5);
  p->setInt("Gone", 1);
  const bool saved = p->batch([&] {
    p->setInt("Coin", p->getInt("Coin") + 10);
    EXPECT_EQ(p->getInt("Coin"), 15);
    EXPECT_TRUE(p->batch([&] {
      p->setInt("Coin", p->getInt("Coin") + 1);
      p->setFloat("Volume", 0.5f);
    }));
    p->deleteKey("Gone");
    EXPECT_EQ(p->getInt("Coin"), 16);
  });
  EXPECT_TRUE(saved);
  EXPECT_TRUE(p->batch([] {}));  // nothing to save
  EXPECT_EQ(p->getInt("Coin"), 16);
  EXPECT_EQ(p->getFloat("Volume"), 0.5f);
  EXPECT_FALSE(p->hasKey("Gone"));
  if (!GetParam()) return;
  p.reset();
  Prefs again(file_);
  EXPECT_EQ(again.getInt("Coin"), 16);
  EXPECT_EQ(again.getFloat("Volume"), 0.5f);
  EXPECT_FALSE(again.hasKey("Gone"));
}

INSTANTIATE_TEST_SUITE_P(Stores, PrefsSemantics, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

// --- Persistence ------------------------------------------------------------------------------

// Awkward keys and edge values, each of which must come back bit for bit after a reopen.
struct Entry {
  std::string key;
  bool isFloat;
  int i;
  float f;
};

std::vector<Entry> awkwardEntries() {
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"", false, 11, 0},
      {"with space", false, INT_MIN, 0},
      {"ünïcødé ключ", false, INT_MAX, 0},
      {"'; DROP TABLE prefs; --", false, -1, 0},
      {std::string("nul\0inside", 10), false, 12, 0},
      {std::string("nul"), false, 13, 0},  // must not collide with the key above
      {std::string(5000, 'k'), false, 14, 0},
      {"negative zero", true, 0, -0.f},
      {"infinity", true, 0, inf},
      {"minus infinity", true, 0, -inf},
      {"smallest", true, 0, std::numeric_limits<float>::denorm_min()},
      {"largest", true, 0, std::numeric_limits<float>::max()},
      {"third", true, 0, 1.f / 3.f},
      {"nan", true, 0, std::numeric_limits<float>::quiet_NaN()},
  };
}

void expectHolds(const Prefs& p, const Entry& e) {
  SCOPED_TRACE("key \"" + e.key.substr(0, 40) + "\"");
  ASSERT_TRUE(p.hasKey(e.key));
  if (!e.isFloat) {
    EXPECT_EQ(p.getInt(e.key, 777), e.i);
    EXPECT_EQ(p.getFloat(e.key, 7.f), 7.f);
    return;
  }
  const float got = p.getFloat(e.key, 7.f);
  if (std::isnan(e.f)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_EQ(got, e.f);
    EXPECT_EQ(std::signbit(got), std::signbit(e.f));
  }
  EXPECT_EQ(p.getInt(e.key, 777), 777);
}

TEST_F(PrefsFileTest, ValuesSurviveReopenExactly) {
  const auto entries = awkwardEntries();
  LogCapture log;
  {
    Prefs p(file_);
    for (const auto& e : entries) {
      if (e.isFloat)
        p.setFloat(e.key, e.f);
      else
        p.setInt(e.key, e.i);
    }
    for (const auto& e : entries) expectHolds(p, e);
  }
  Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  for (const auto& e : entries) expectHolds(p, e);
  EXPECT_FALSE(p.hasKey("nu"));
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST_F(PrefsFileTest, ReopenSeesOverwritesTypeChangesAndDeletions) {
  {
    Prefs p(file_);
    p.setInt("Coin", 10);
    p.setInt("Coin", 25);
    p.setInt("Coin", 25);
    p.setInt("Mixed", 3);
    p.setFloat("Mixed", 0.25f);
    p.setInt("Gone", 1);
    p.deleteKey("Gone");
  }
  {
    Prefs p(file_);
    EXPECT_EQ(p.getInt("Coin"), 25);
    EXPECT_EQ(p.getFloat("Mixed"), 0.25f);
    EXPECT_EQ(p.getInt("Mixed", -1), -1);
    EXPECT_FALSE(p.hasKey("Gone"));
    p.deleteAll();
    p.setInt("AfterClear", 1);
  }
  Prefs p(file_);
  EXPECT_FALSE(p.hasKey("Coin"));
  EXPECT_FALSE(p.hasKey("Mixed"));
  EXPECT_EQ(p.getInt("AfterClear"), 1);
}

TEST_F(PrefsFileTest, CreatesMissingFolders) {
  const fs::path nested = dir_ / "a" / "b" / "prefs.db";
  {
    Prefs p(nested);
    p.setInt("Coin", 3);
  }
  EXPECT_TRUE(fs::is_regular_file(nested));
  EXPECT_EQ(Prefs(nested).getInt("Coin"), 3);
}

// A second process writes and ends, either closing the store or just exiting.
class PrefsRestartTest : public PrefsFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PrefsRestartTest, ValuesSurviveAProcessRestart) {
  const bool closeFirst = GetParam();
  const std::string report = inChild([&] {
    auto* p = new Prefs(file_);
    p->setInt("Coin", 120);
    p->setFloat("Applovin_TimeShowAds", 60.f);
    p->setInt("Pen", 4);
    p->setInt("Pen", 5);
    if (closeFirst) delete p;  // otherwise the process ends with the store still open
    return std::string();
  });
  ASSERT_EQ(report, "");
  // A clean close folds the write-ahead log back into the one file.
  if (closeFirst) {
    EXPECT_FALSE(fs::exists(withSuffix(file_, "-wal")));
  }
  EXPECT_EQ(integrityCheck(file_), "ok");
  Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  EXPECT_EQ(p.getInt("Coin"), 120);
  EXPECT_EQ(p.getFloat("Applovin_TimeShowAds"), 60.f);
  EXPECT_EQ(p.getInt("Pen"), 5);
}

INSTANTIATE_TEST_SUITE_P(Exit, PrefsRestartTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Closed" : "NotClosed"; });

// A child writes key i = i in a loop and reports each write once it has returned; it is killed
// after `killAfter` reports. Rounds run on the same file, so each also recovers from the one
// before; the largest burst outgrows the write-ahead log and runs into automatic checkpoints.
TEST_F(PrefsFileTest, KillDuringABurstKeepsEveryReturnedWrite) {
  int round = 0;
  for (const int killAfter : {1, 300, 4000}) {
    SCOPED_TRACE("killed after " + std::to_string(killAfter) + " reported writes");
    ++round;
    const int base = round * 1000000;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Prefs p(file_);
      for (int i = 0;; ++i) {
        p.setInt("k" + std::to_string(i), base + i);
        if (write(fds[1], &i, sizeof i) != ssize_t(sizeof i)) _exit(1);
      }
    }
    close(fds[1]);
    int last = -1;
    int value = 0;
    for (int reported = 0; reported < killAfter && readInt(fds[0], value); ++reported) last = value;
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    while (readInt(fds[0], value)) last = value;  // reports still in the pipe when it died
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_GE(last, killAfter - 1);

    ASSERT_EQ(integrityCheck(file_), "ok");
    Prefs p(file_);
    ASSERT_FALSE(p.movedAside());
    int missing = 0;
    int firstMissing = -1;
    for (int i = 0; i <= last; ++i) {
      if (p.getInt("k" + std::to_string(i), -1) != base + i) {
        if (missing++ == 0) firstMissing = i;
      }
    }
    EXPECT_EQ(missing, 0) << "first lost write: k" << firstMissing << " of 0.." << last;
  }
}

// --- Files that are not a usable store ----------------------------------------------------------

std::string realStoreBytes(const fs::path& scratch, int keys) {
  {
    Prefs p(scratch);
    for (int i = 0; i < keys; ++i) p.setInt("M1StarLevel" + std::to_string(i), i % 4);
  }
  return readBytes(scratch);
}

std::string foreignDatabaseBytes(const fs::path& scratch) {
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs(name, data); INSERT INTO prefs VALUES ('Coin', 'lots');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return readBytes(scratch);
}

// A database made by some other program with `sql`, as bytes.
std::string databaseBytes(const fs::path& scratch, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(scratch.c_str(), &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return readBytes(scratch);
}

struct BadFile {
  const char* name;
  std::function<std::string(const fs::path& scratch)> make;
};

class PrefsBadFileTest : public PrefsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideWithOneWarningAndAFreshStoreWorks) {
  const std::string bytes = GetParam().make(dir_ / "scratch.db");
  ASSERT_FALSE(bytes.empty());
  writeBytes(file_, bytes);

  LogCapture log;
  std::vector<LogLevel> levels;
  const int listener = Log::addListener([&](LogLevel l, std::string_view) { levels.push_back(l); });
  {
    Prefs p(file_);
    Log::removeListener(listener);
    EXPECT_TRUE(p.movedAside());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(levels, std::vector<LogLevel>{LogLevel::Warning});
    EXPECT_TRUE(log.contains(file_.string())) << log.lines()[0];

    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(log.contains(aside[0].string())) << log.lines()[0];
    EXPECT_TRUE(readBytes(aside[0]) == bytes) << "the moved file must be kept exactly as found";

    EXPECT_FALSE(p.hasKey("Coin"));
    EXPECT_FALSE(p.hasKey("M1StarLevel1"));
    p.setInt("Coin", 5);
    EXPECT_EQ(p.getInt("Coin"), 5);
  }
  Prefs again(file_);
  EXPECT_FALSE(again.movedAside());
  EXPECT_EQ(again.getInt("Coin"), 5);
  EXPECT_EQ(log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefsBadFileTest,
    ::testing::Values(
        BadFile{"RandomBytes", [](const fs::path&) { return randomBytes(4096, 1); }},
        BadFile{"ManyRandomBytes", [](const fs::path&) { return randomBytes(300000, 2); }},
        BadFile{"Text", [](const fs::path&) { return std::string("Coin=5\nPen=2\n"); }},
        BadFile{"Zeros", [](const fs::path&) { return std::string(8192, '\0'); }},
        BadFile{"SqliteHeaderThenGarbage",
                [](const fs::path&) {
                  return std::string("SQLite format 3\0", 16) + randomBytes(8192, 3);
                }},
        BadFile{"TruncatedToHalf",
                [](const fs::path& s) {
                  std::string b = realStoreBytes(s, 3000);
                  return b.substr(0, b.size() / 2);
                }},
        BadFile{"TruncatedInsideTheHeader",
                [](const fs::path& s) { return realStoreBytes(s, 10).substr(0, 50); }},
        BadFile{"DamagedPageInTheMiddle",
                [](const fs::path& s) {
                  std::string b = realStoreBytes(s, 3000);
                  const std::string junk = randomBytes(4096, 4);
                  b.replace(b.size() / 2 / 4096 * 4096, junk.size(), junk);
                  return b;
                }},
        BadFile{"SomeoneElsesDatabase", foreignDatabaseBytes},
        BadFile{"ADatabaseWithoutOurTable",
                [](const fs::path& s) {
                  return databaseBytes(s,
                                       "CREATE TABLE scores(player, points);"
                                       "INSERT INTO scores VALUES ('ann', 10);");
                }},
        BadFile{"OurTableBesideAnotherProgramsTable",
                [](const fs::path& s) {
                  // Made by the store itself, then another program adds its own table.
                  { Prefs(s).setInt("Coin", 7); }
                  return databaseBytes(s, "CREATE TABLE notes(text);");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A damaged store whose latest changes still sit in its write-ahead log: the log is moved with it,
// so the pair that is kept is the store exactly as the game last saw it.
TEST_F(PrefsFileTest, BadStoreIsMovedAsideTogetherWithItsLog) {
  {
    Prefs p(file_);
    for (int i = 0; i < 3000; ++i) p.setInt("M1StarLevel" + std::to_string(i), i % 4);
  }
  ASSERT_EQ(inChild([&] {
              auto* p = new Prefs(file_);
              for (int i = 0; i < 20; ++i) p->setInt("Zlog" + std::to_string(i), i);
              return std::string();  // exits with the store open: these sit in the log
            }),
            "");
  const fs::path wal = withSuffix(file_, "-wal");
  ASSERT_TRUE(fs::exists(wal));
  std::string bytes = readBytes(file_);
  bytes.replace(bytes.size() / 2 / 4096 * 4096, 4096, randomBytes(4096, 5));
  writeBytes(file_, bytes);
  const std::string walBytes = readBytes(wal);

  LogCapture log;
  {
    Prefs p(file_);
    EXPECT_TRUE(p.movedAside());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(p.hasKey("Zlog0"));
    EXPECT_FALSE(p.hasKey("M1StarLevel0"));
    p.setInt("New", 1);
  }
  const auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(readBytes(aside[0]) == bytes);
  EXPECT_TRUE(readBytes(withSuffix(aside[0], "-wal")) == walBytes) << "the log must go with it";
  Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  EXPECT_EQ(p.getInt("New"), 1);
  EXPECT_FALSE(p.hasKey("Zlog0"));
}

TEST_F(PrefsFileTest, EachBadFileGetsItsOwnAsideName) {
  const std::string first = randomBytes(4096, 6);
  const std::string second = randomBytes(4096, 7);
  writeBytes(file_, first);
  { Prefs p(file_); }
  writeBytes(file_, second);  // most likely within the same second as the first
  { Prefs p(file_); }
  const auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{readBytes(aside[0]), readBytes(aside[1])};
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected{first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
}

TEST_F(PrefsFileTest, EmptyFileIsAFreshStoreNotACorruptOne) {
  writeBytes(file_, "");
  LogCapture log;
  {
    Prefs p(file_);
    EXPECT_FALSE(p.movedAside());
    p.setInt("Coin", 1);
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(Prefs(file_).getInt("Coin"), 1);
}

// --- Files that are fine but cannot be used right now: never moved aside ------------------------

TEST_F(PrefsFileTest, FolderInThePlaceOfTheFileIsLeftAloneAndTheGameRunsUnsaved) {
  fs::create_directory(file_);
  LogCapture log;
  Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(log.lines().size(), 1u);
  p.setInt("Coin", 3);
  EXPECT_EQ(p.getInt("Coin"), 3);
}

TEST_F(PrefsFileTest, StoreLockedByAnotherCopyOfTheGameIsNotMovedAside) {
  { Prefs(file_).setInt("Coin", 42); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                         "UPDATE prefs SET value = value;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other);
  {
    LogCapture log;
    Prefs p(file_);
    EXPECT_FALSE(p.movedAside());
    EXPECT_TRUE(asideFiles().empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("untouched")) << log.lines()[0];
    p.setInt("Coin", 1);  // kept for the session only
    EXPECT_EQ(p.getInt("Coin"), 1);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  EXPECT_EQ(p.getInt("Coin"), 42);
}

// Two processes on one save folder: the second neither reads nor writes the file while the first
// holds it, and is told who holds it; once the first is gone (here: killed), the store opens as
// the first left it.
TEST_F(PrefsFileTest, ASecondCopyOnTheSameFileIsToldAndTouchesNothing) {
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    close(ready[0]);
    close(release[1]);
    auto* p = new Prefs(file_);  // held until the process is killed
    p->setInt("Coin", 300);
    int one = 1;
    if (write(ready[1], &one, sizeof one) != ssize_t(sizeof one)) _exit(1);
    int ignored = 0;
    readInt(release[0], ignored);
    p->setInt("Coin", 500);  // the first copy goes on playing
    if (write(ready[1], &one, sizeof one) != ssize_t(sizeof one)) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  int signal = 0;
  ASSERT_TRUE(readInt(ready[0], signal));
  {
    LogCapture log;
    Prefs second(file_);
    EXPECT_TRUE(second.inUseByAnotherCopy());
    EXPECT_EQ(second.otherCopyPid(), long(first));
    EXPECT_FALSE(second.movedAside());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("another running copy")) << log.lines()[0];
    EXPECT_TRUE(log.contains("process " + std::to_string(first))) << log.lines()[0];
    EXPECT_FALSE(second.hasKey("Coin")) << "the file is not read";
    second.setInt("Coin", 10);  // this copy's own win: kept in memory only
    EXPECT_EQ(second.getInt("Coin"), 10);
    EXPECT_FALSE(second.hasPending());
    int go = 1;
    ASSERT_EQ(write(release[1], &go, sizeof go), ssize_t(sizeof go));
    ASSERT_TRUE(readInt(ready[0], signal));
  }  // the second copy closes while the first still plays
  EXPECT_EQ(rowsOnFile(file_), "Coin=500");
  ASSERT_EQ(kill(first, SIGKILL), 0);
  ASSERT_EQ(waitpid(first, nullptr, 0), first);
  close(ready[0]);
  close(release[1]);
  Prefs after(file_);
  EXPECT_FALSE(after.inUseByAnotherCopy());
  EXPECT_EQ(after.getInt("Coin"), 500);
}

// --- Writes that fail at run time ---------------------------------------------------------------

// The child caps its file size so the write-ahead log cannot grow (as on a full disk), makes
// changes, lifts the cap, and then either makes one more change or closes the store. Every change
// must be on disk afterwards, with one error line for the whole failing stretch.
class PrefsWriteFailureTest : public PrefsFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PrefsWriteFailureTest, FailedWritesStayInMemoryAndAreSavedOnceWritingWorks) {
  const bool recoverByWriting = GetParam();
  const std::string report = inChild([&]() -> std::string {
    signal(SIGXFSZ, SIG_IGN);  // a write past the cap then fails with EFBIG instead
    LogCapture log;
    auto* p = new Prefs(file_);
    p->setInt("Before", 1);
    p->setInt("Deleted", 1);
    rlimit normal{};
    getrlimit(RLIMIT_FSIZE, &normal);
    rlimit capped = normal;
    capped.rlim_cur = rlim_t(fs::file_size(withSuffix(file_, "-wal")));
    if (setrlimit(RLIMIT_FSIZE, &capped) != 0) return "setrlimit failed";

    p->setInt("During", 2);
    p->setFloat("DuringFloat", 3.5f);
    p->deleteKey("Deleted");
    p->setInt("During", 3);
    if (p->getInt("During") != 3 || p->getFloat("DuringFloat") != 3.5f || p->hasKey("Deleted"))
      return "the session lost a value whose write failed";
    if (log.lines().size() != 1 || log.count("could not save") != 1)
      return "expected one error line for the failing writes, got " +
             std::to_string(log.lines().size());

    if (setrlimit(RLIMIT_FSIZE, &normal) != 0) return "setrlimit failed";
    if (recoverByWriting) {
      p->setInt("After", 4);
      if (log.count("saving works again") != 1) return "no line saying saving works again";
      // exits with the store still open: everything must already be on disk
    } else {
      delete p;
    }
    return "";
  });
  ASSERT_EQ(report, "");
  EXPECT_EQ(integrityCheck(file_), "ok");
  Prefs p(file_);
  EXPECT_EQ(p.getInt("Before"), 1);
  EXPECT_EQ(p.getInt("During"), 3);
  EXPECT_EQ(p.getFloat("DuringFloat"), 3.5f);
  EXPECT_FALSE(p.hasKey("Deleted"));
  if (recoverByWriting) {
    EXPECT_EQ(p.getInt("After"), 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Recovery, PrefsWriteFailureTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NextWrite" : "Close"; });

// A batch whose n-th statement fails (BEGIN, a write, COMMIT): the file keeps none of it, the
// session keeps all of it, and the next change saves the lot, with one error line and one line
// saying saving works again.
TEST_F(PrefsFileTest, AFailingStatementLeavesNoPartOfABatchOnFile) {
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE("statement " + std::to_string(failing) + " fails");
    std::error_code ec;
    fs::remove(file_, ec);
    { Prefs(file_).setInt("A", 1); }
    LogCapture log;
    Prefs p(file_);
    int statement = 0;
    p.setStatementHookForTests([&] { return ++statement != failing; });
    const bool saved = p.batch([&] {
      p.setInt("A", 2);
      p.setInt("B", 2);
      p.deleteKey("A");
    });
    p.setStatementHookForTests(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_FALSE(p.hasKey("A"));
    EXPECT_EQ(p.getInt("B"), 2);
    EXPECT_EQ(rowsOnFile(file_), "A=1");
    p.setInt("C", 3);
    EXPECT_EQ(log.count("could not save a batch of 3 changes"), 1);
    EXPECT_EQ(log.count("saving works again"), 1);
    EXPECT_EQ(rowsOnFile(file_), "B=2 C=3");
  }
}

}  // namespace
}  // namespace ink
