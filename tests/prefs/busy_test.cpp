// A save file that another program keeps busy (a backup tool, the sqlite3 shell) while the game
// plays: a frame waits for its lock at most once, for a bounded number of 1 ms waits (counted,
// not timed); every change is kept and reaches the file once it is free, with no further change
// needed, or when the game closes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/io/scratch_dir.h"
#include "platform/store/prefs.h"
#include "support/harness.h"

namespace ink {
namespace {

// Writes as a level does, every frame: a plain change and a batch of two.
class EveryFrameWriter : public Component {
 public:
  int frame = 0;
  void update() override {
    Prefs& p = engine().prefs();
    p.setInt("Frame", ++frame);
    p.batch([&] {
      p.setInt("Coin", p.getInt("Coin") + 10);
      p.setInt("ShowRate", frame);
    });
  }
};

// Another program's connection that holds the file's write lock while it is `held`.
class OtherProgram {
 public:
  explicit OtherProgram(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &db_); }
  ~OtherProgram() {
    release();
    sqlite3_close(db_);
  }
  bool hold() {
    return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  void release() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // "key=value ..." as the file holds it (inside its own transaction while held).
  std::string rows() {
    std::string out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs ORDER BY key", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      if (!out.empty()) out += ' ';
      out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "=" +
             reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(BusyStore, NoFrameWaitsMoreThanOnceAndTheChangesArriveWhenTheFileIsFree) {
  testing::Harness h;
  LogCapture log;
  Prefs& prefs = h.prefs();
  prefs.setInt("Coin", 5);
  OtherProgram other(h.dataDir() / "prefs.db");
  ASSERT_TRUE(other.hold());

  auto* writer = h.scene().createObject("Writer")->addComponent<EveryFrameWriter>();
  long most = 0, total = 0;
  for (int i = 0; i < 120; ++i) {
    const long before = prefs.busyWaits();
    h.run(1);
    const long waits = prefs.busyWaits() - before;
    most = std::max(most, waits);
    total += waits;
  }
  EXPECT_GT(total, 0) << "the lock was never met: the test proves nothing";
  EXPECT_LE(most, Prefs::kBusyWaitsPerAttempt) << "waits of 1 ms in one frame";
  EXPECT_TRUE(prefs.hasPending());
  EXPECT_EQ(prefs.getInt("Coin"), 5 + 120 * 10) << "the game goes on with every change";
  EXPECT_EQ(other.rows(), "Coin=5") << "nothing half-written while the file was busy";
  EXPECT_EQ(log.count("could not save"), 1u);

  writer->setEnabled(false);  // no further change: the kept ones must go by themselves
  other.release();
  h.run(2);  // the frame right after a failed attempt does not try again; the next one does
  EXPECT_FALSE(prefs.hasPending());
  EXPECT_EQ(other.rows(), "Coin=1205 Frame=120 ShowRate=120");
  EXPECT_EQ(log.count("saving works again"), 1u);
}

TEST(BusyStore, ChangesKeptWhileBusyAreSavedAtClose) {
  Log::setEcho(false);
  ScratchDir dir("inkfall-busy");
  const auto file = dir.path() / "prefs.db";
  {
    Prefs p(file);
    p.setInt("Coin", 1);
    OtherProgram other(file);
    ASSERT_TRUE(other.hold());
    p.batch([&] {
      p.setInt("Coin", 201);
      p.setInt("M1StarLevel1", 3);
    });
    EXPECT_TRUE(p.hasPending());
    EXPECT_EQ(other.rows(), "Coin=1");
  }  // the other program lets go first, then the game closes
  Prefs again(file);
  EXPECT_EQ(again.getInt("Coin"), 201);
  EXPECT_EQ(again.getInt("M1StarLevel1"), 3);
  Log::setEcho(true);
}

}  // namespace
}  // namespace ink
