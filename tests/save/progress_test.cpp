// The progress model on a bare store, no scene: what each win pays and records, the x2 reward,
// the pen-claim meter and the claim, the pen shop's prices and purchases; that a win reaches
// the file whole or not at all, whichever of its statements fails or is the last before the
// process dies; and that a purchase that cannot be saved is not made at all.
#include "save/progress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/io/scratch_dir.h"
#include "platform/store/prefs.h"

namespace inkfall {
namespace {

using Values = std::map<std::string, int>;
constexpr int kAbsent = -1;

void seed(ink::Prefs& p, const Values& values) {
  for (const auto& [k, v] : values) p.setInt(k, v);
}

// Every key in `keys`, as read from the store (kAbsent when missing).
Values read(const ink::Prefs& p, const std::set<std::string>& keys) {
  Values out;
  for (const auto& k : keys) out[k] = p.hasKey(k) ? p.getInt(k) : kAbsent;
  return out;
}

// The keys a win could touch, whatever the level.
std::set<std::string> winKeys(const Values& extra) {
  std::set<std::string> keys = {
      "SceneUnlockedBM", "SceneUnlockedCW", "SceneUnlockedWM", "SceneUnlockedSM", "Coin",
      "ShowRate"};
  for (const auto& [k, v] : extra) keys.insert(k);
  return keys;
}

const char* name(CoinPay::Outcome o) {
  switch (o) {
    case CoinPay::Outcome::NoStars:
      return "NoStars";
    case CoinPay::Outcome::NoLevel:
      return "NoLevel";
    case CoinPay::Outcome::NotBeaten:
      return "NotBeaten";
    case CoinPay::Outcome::Paid:
      return "Paid";
  }
  return "?";
}

TEST(Progress, AWinPaysRecordsUnlocksAndCountsExactlyAsItsRulesSay) {
  using O = CoinPay::Outcome;
  struct Case {
    const char* what;
    int level, stars;
    Values before;
    O outcome;
    int coins;
    Values changed;  // every key whose value differs afterwards
  } cases[] = {
      {"first 3-star win of basic 5",
       5,
       3,
       {},
       O::Paid,
       200,
       {{"Coin", 200}, {"M1StarLevel5", 3}, {"SceneUnlockedBM", 7}, {"ShowRate", 1}}},
      {"the same level again with 3 stars",
       5,
       3,
       {{"Coin", 200}, {"M1StarLevel5", 3}, {"SceneUnlockedBM", 7}, {"ShowRate", 1}},
       O::NotBeaten,
       0,
       {{"ShowRate", 2}}},
      {"a better result pays the difference",
       5,
       3,
       {{"Coin", 10}, {"M1StarLevel5", 1}, {"SceneUnlockedBM", 90}},
       O::Paid,
       150,
       {{"Coin", 160}, {"M1StarLevel5", 3}, {"ShowRate", 1}}},
      {"a worse result pays nothing",
       5,
       1,
       {{"M1StarLevel5", 2}, {"SceneUnlockedBM", 90}},
       O::NotBeaten,
       0,
       {{"ShowRate", 1}}},
      {"a record above 3 beats any play",
       5,
       3,
       {{"M1StarLevel5", 5}, {"SceneUnlockedBM", 90}},
       O::NotBeaten,
       0,
       {{"ShowRate", 1}}},
      {"0 stars: no record, no coins, still unlocks and counts",
       5,
       0,
       {{"SceneUnlockedBM", 4}},
       O::NoStars,
       0,
       {{"SceneUnlockedBM", 7}, {"ShowRate", 1}}},
      {"the level the unlock value points at opens the next",
       5,
       2,
       {{"SceneUnlockedBM", 5}},
       O::Paid,
       100,
       {{"Coin", 100}, {"M1StarLevel5", 2}, {"SceneUnlockedBM", 7}, {"ShowRate", 1}}},
      {"basic 89 opens nothing",
       89,
       1,
       {{"SceneUnlockedBM", 50}},
       O::Paid,
       50,
       {{"Coin", 50}, {"M1StarLevel89", 1}, {"ShowRate", 1}}},
      {"collect wood 95 keeps its record under its level-in-mode",
       95,
       3,
       {{"SceneUnlockedCW", 20}},
       O::Paid,
       200,
       {{"Coin", 200}, {"M2StarLevel5", 3}, {"SceneUnlockedCW", 97}, {"ShowRate", 1}}},
      {"collect wood 91 after a 1-star win",
       91,
       3,
       {{"M2StarLevel1", 1}, {"SceneUnlockedCW", 93}},
       O::Paid,
       150,
       {{"Coin", 150}, {"M2StarLevel1", 3}, {"ShowRate", 1}}},
      {"collect wood 108 never lowers the value",
       108,
       1,
       {{"SceneUnlockedCW", 120}},
       O::Paid,
       50,
       {{"Coin", 50}, {"M2StarLevel18", 1}, {"ShowRate", 1}}},
      {"first win of water 111",
       111,
       2,
       {{"SceneUnlockedWM", 1}},
       O::Paid,
       100,
       {{"Coin", 100}, {"M3StarLevel1", 2}, {"SceneUnlockedWM", 113}, {"ShowRate", 1}}},
      {"water 112 after 128 lowers the value, still above every water level",
       112,
       0,
       {{"SceneUnlockedWM", 130}},
       O::NoStars,
       0,
       {{"SceneUnlockedWM", 114}, {"ShowRate", 1}}},
      {"water 130 opens nothing",
       130,
       0,
       {{"SceneUnlockedWM", 7}},
       O::NoStars,
       0,
       {{"ShowRate", 1}}},
      {"space 131",
       131,
       1,
       {{"SceneUnlockedSM", 1}},
       O::Paid,
       50,
       {{"Coin", 50}, {"M4StarLevel1", 1}, {"SceneUnlockedSM", 133}, {"ShowRate", 1}}},
      {"space 150 over a 2-star record",
       150,
       3,
       {{"M4StarLevel20", 2}, {"SceneUnlockedSM", 9}},
       O::Paid,
       100,
       {{"Coin", 100}, {"M4StarLevel20", 3}, {"ShowRate", 1}}},
      {"a number past the last level pays and opens nothing but counts",
       151,
       3,
       {{"Coin", 10}},
       O::NoLevel,
       0,
       {{"ShowRate", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ink::Prefs p;
    seed(p, c.before);
    Values keysOf = c.before;
    keysOf.insert(c.changed.begin(), c.changed.end());
    const std::set<std::string> keys = winKeys(keysOf);
    Values expected = read(p, keys);
    for (const auto& [k, v] : c.changed) expected[k] = v;

    const CoinPay pay = Progress(p).payWin(c.level, c.stars);
    EXPECT_STREQ(name(pay.outcome), name(c.outcome));
    EXPECT_EQ(pay.coins, c.coins);
    EXPECT_EQ(read(p, keys), expected);
  }
}

TEST(Progress, CoinsAloneTheDoublingAndAPenClaim) {
  ink::Prefs p;
  seed(p, {{"Coin", 40}, {"SceneUnlockedBM", 3}, {"ShowRate", 4}});
  const CoinPay pay = Progress(p).payCoins(5, 2);  // the reward alone: no unlock, no count
  EXPECT_EQ(pay.outcome, CoinPay::Outcome::Paid);
  EXPECT_EQ(read(p, winKeys({{"M1StarLevel5", 0}})), (Values{{"Coin", 140},
                                                             {"M1StarLevel5", 2},
                                                             {"SceneUnlockedBM", 3},
                                                             {"SceneUnlockedCW", kAbsent},
                                                             {"SceneUnlockedWM", kAbsent},
                                                             {"SceneUnlockedSM", kAbsent},
                                                             {"ShowRate", 4}}));
  Progress(p).payDouble(pay.coins);
  EXPECT_EQ(p.getInt("Coin"), 240);

  seed(p, {{"Pen", 0}, {"PenLoad", 110}, {"ClaimPen", 2}, {"Pen1", 1}});
  Progress(p).claimPen(3);
  EXPECT_EQ(read(p, {"Pen", "Pen1", "Pen2", "Pen3", "PenLoad", "ClaimPen"}),
            (Values{{"Pen", 3},
                    {"Pen1", 1},
                    {"Pen2", kAbsent},
                    {"Pen3", 1},
                    {"PenLoad", 0},
                    {"ClaimPen", 3}}));
}

TEST(Progress, ThePenToClaimAndThePenToWinAreTheFirstNotOwned) {
  struct Case {
    std::vector<int> owned;
    int claimPen;  // stored before: 7, which stays when pens 0–5 are all owned
    int toWin;     // with meters for pens 1–3
  } cases[] = {{{}, 0, 1},
               {{0}, 1, 1},
               {{0, 1}, 2, 2},
               {{1, 3}, 0, 2},
               {{0, 2, 3}, 1, 1},
               {{0, 1, 2, 3}, 4, 0},
               {{0, 1, 2, 3, 4, 5}, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.owned));
    ink::Prefs p;
    p.setInt("ClaimPen", 7);
    for (int pen : c.owned) p.setInt("Pen" + std::to_string(pen), 1);
    Progress progress(p);
    EXPECT_EQ(progress.nextPenToWin(3), c.toWin);
    progress.recordNextPenToClaim();
    EXPECT_EQ(progress.claimPenCounter(), c.claimPen);
  }
}

TEST(Progress, PenMeterFillsByPenAndStars) {
  struct Case {
    int pen, startLoad, stars;
    std::optional<int> target;  // none: the pen has no fill of its own
  } cases[] = {{1, 0, 3, 20},  {1, 0, 2, 10}, {2, 5, 3, 25}, {3, 0, 3, 10},   {4, 0, 1, 5},
               {5, 0, 3, 5},   {5, 0, 0, 2},  {6, 0, 2, 1},  {7, 50, 1, 51},  {7, 0, 3, 3},
               {8, 0, 3, 5},   {8, 0, 2, 1},  {9, 0, 3, 3},  {1, 90, 3, 110}, {0, 0, 3, {}},
               {10, 0, 3, {}}, {-1, 0, 3, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("pen " + std::to_string(c.pen) + ", " + std::to_string(c.stars) + " stars");
    const std::optional<PenFill> fill = penFill(c.pen);
    ASSERT_EQ(fill.has_value(), c.target.has_value());
    if (fill) EXPECT_EQ(penLoadTarget(c.startLoad, c.stars, *fill), *c.target);
  }
  ink::Prefs p;
  Progress progress(p);
  progress.savePenLoad(110);
  EXPECT_EQ(progress.penLoad(), 110);
  EXPECT_EQ(p.getInt("PenLoad"), 110);
}

TEST(Progress, PricesByPen) {
  const int expected[] = {3000, 3000, 3000, 3000, 3000, 3000, 5000, 10000, 5000, 10000};
  for (int pen = 0; pen <= 9; ++pen) EXPECT_EQ(penPrice(pen), expected[pen]) << "pen " << pen;
}

TEST(Progress, APenIsBoughtOnceWithEnoughCoinsAndIsNotSelectedByTheSale) {
  struct Case {
    const char* what;
    int pen, price;
    Values before;
    PenPurchase outcome;
    Values changed;
  } cases[] = {
      {"pen 7 for 10000 out of 12500",
       7,
       10000,
       {{"Coin", 12500}, {"Pen", 2}, {"Pen2", 1}, {"PenLoad", 60}},
       PenPurchase::Bought,
       {{"Coin", 2500}, {"Pen7", 1}, {"PenLoad", 0}}},
      {"the last coins",
       3,
       3000,
       {{"Coin", 3000}},
       PenPurchase::Bought,
       {{"Coin", 0}, {"Pen3", 1}, {"PenLoad", 0}}},
      {"one coin short", 3, 3000, {{"Coin", 2999}, {"PenLoad", 40}}, PenPurchase::TooFewCoins, {}},
      {"no coins at all", 9, 10000, {}, PenPurchase::TooFewCoins, {}},
      {"owned already",
       6,
       5000,
       {{"Coin", 9000}, {"Pen6", 1}, {"PenLoad", 40}},
       PenPurchase::Owned,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ink::Prefs p;
    seed(p, c.before);
    const std::set<std::string> keys = {"Coin", "Pen", "Pen" + std::to_string(c.pen), "PenLoad"};
    Values expected = read(p, keys);
    for (const auto& [k, v] : c.changed) expected[k] = v;
    EXPECT_EQ(Progress(p).buyPen(c.pen, c.price), c.outcome);
    EXPECT_EQ(read(p, keys), expected);
  }
}

// --- A win on disk: whole or nothing ---

const std::set<std::string> kLevel5Win = {"Coin", "M1StarLevel5", "SceneUnlockedBM", "ShowRate"};
const Values kBeforeWin = {
    {"Coin", 1000}, {"ShowRate", 2}, {"M1StarLevel5", kAbsent}, {"SceneUnlockedBM", kAbsent}};
const Values kAfterWin = {
    {"Coin", 1200}, {"ShowRate", 3}, {"M1StarLevel5", 3}, {"SceneUnlockedBM", 7}};
// BEGIN, the four writes, COMMIT.
constexpr int kWinStatements = 6;

// The keys as the file holds them, read by a connection of its own (the store may be open).
Values onFile(const std::filesystem::path& file, const std::set<std::string>& keys = kLevel5Win) {
  Values out;
  for (const auto& k : keys) out[k] = kAbsent;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      if (keys.count(key)) out[key] = sqlite3_column_int(st, 1);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

class WinOnDisk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ink::Log::setEcho(false);
    ink::Prefs p(file_);
    seed(p, {{"Coin", 1000}, {"ShowRate", 2}});
  }
  void TearDown() override { ink::Log::setEcho(true); }
  ink::ScratchDir dir_{"inkfall-progress"};
  std::filesystem::path file_ = dir_.path() / "prefs.db";
};

// The n-th statement of the win fails: the game carries on with the whole win in memory, the
// file holds none of it, and the whole win is saved when the store next writes (here: at close).
TEST_P(WinOnDisk, AFailedStatementLeavesNothingHalfPaid) {
  const int failing = GetParam();
  {
    ink::Prefs p(file_);
    int statement = 0;
    p.setStatementHookForTests([&] { return ++statement != failing; });
    const CoinPay pay = Progress(p).payWin(5, 3);
    EXPECT_EQ(pay.coins, 200);
    EXPECT_EQ(read(p, kLevel5Win), kAfterWin) << "in memory the win is whole";
    EXPECT_EQ(onFile(file_), failing <= kWinStatements ? kBeforeWin : kAfterWin);
    p.setStatementHookForTests(nullptr);
  }
  EXPECT_EQ(onFile(file_), kAfterWin);
  ink::Prefs p(file_);
  EXPECT_EQ(read(p, kLevel5Win), kAfterWin);
  EXPECT_EQ(Progress(p).payWin(5, 3).outcome, CoinPay::Outcome::NotBeaten);
  EXPECT_EQ(p.getInt("Coin"), 1200);
}

// The process dies just before the n-th statement of the win: after a restart the file holds the
// win before it or the whole win, and winning the level again pays it exactly once in all.
TEST_P(WinOnDisk, AKillBetweenStatementsNeverPaysTwice) {
  const int dieAt = GetParam();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* p = new ink::Prefs(file_);  // never closed: the process ends as if killed
    int statement = 0;
    p->setStatementHookForTests([&] {
      if (++statement == dieAt) _exit(0);
      return true;
    });
    Progress(*p).payWin(5, 3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;

  ink::Prefs p(file_);
  EXPECT_FALSE(p.movedAside());
  const Values after = read(p, kLevel5Win);
  EXPECT_EQ(after, dieAt <= kWinStatements ? kBeforeWin : kAfterWin);
  Progress(p).payWin(5, 3);
  EXPECT_EQ(p.getInt("Coin"), 1200) << "paid exactly once over both runs";
  EXPECT_EQ(p.getInt("M1StarLevel5"), 3);
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, WinOnDisk, ::testing::Range(1, kWinStatements + 2),
                         [](const auto& info) { return "Statement" + std::to_string(info.param); });

// --- A purchase on disk: whole or nothing, and never kept when it could not be saved ---

const std::set<std::string> kPen7Sale = {"Coin", "Pen7", "PenLoad", "Pen"};
const Values kBeforeSale = {{"Coin", 12000}, {"Pen7", kAbsent}, {"PenLoad", 35}, {"Pen", 2}};
const Values kAfterSale = {{"Coin", 2000}, {"Pen7", 1}, {"PenLoad", 0}, {"Pen", 2}};
// BEGIN, the three writes, COMMIT.
constexpr int kSaleStatements = 5;

class SaleOnDisk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ink::Log::setEcho(false);
    ink::Prefs p(file_);
    seed(p, {{"Coin", 12000}, {"PenLoad", 35}, {"Pen", 2}});
  }
  void TearDown() override { ink::Log::setEcho(true); }
  ink::ScratchDir dir_{"inkfall-sale"};
  std::filesystem::path file_ = dir_.path() / "prefs.db";
};

// The n-th statement fails: the player keeps the coins and does not get the pen, in memory, on
// file and after a restart; buying again once the store works pays once.
TEST_P(SaleOnDisk, AFailedStatementLeavesCoinsAndOwnershipAsTheyWere) {
  const int failing = GetParam();
  const bool fails = failing <= kSaleStatements;
  {
    ink::Prefs p(file_);
    int statement = 0;
    p.setStatementHookForTests([&] { return ++statement != failing; });
    EXPECT_EQ(Progress(p).buyPen(7, 10000), fails ? PenPurchase::NotSaved : PenPurchase::Bought);
    EXPECT_EQ(read(p, kPen7Sale), fails ? kBeforeSale : kAfterSale);
    EXPECT_EQ(onFile(file_, kPen7Sale), fails ? kBeforeSale : kAfterSale);
    p.setStatementHookForTests(nullptr);
  }
  ink::Prefs p(file_);
  EXPECT_EQ(read(p, kPen7Sale), fails ? kBeforeSale : kAfterSale) << "after a restart";
  Progress(p).buyPen(7, 10000);
  EXPECT_EQ(read(p, kPen7Sale), kAfterSale);
  EXPECT_EQ(onFile(file_, kPen7Sale), kAfterSale);
}

// The process dies just before the n-th statement: after a restart the file holds the coins
// and the pen from before the purchase or from after it, never one without the other.
TEST_P(SaleOnDisk, AKillBetweenStatementsNeverSplitsCoinsFromThePen) {
  const int dieAt = GetParam();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* p = new ink::Prefs(file_);  // never closed: the process ends as if killed
    int statement = 0;
    p->setStatementHookForTests([&] {
      if (++statement == dieAt) _exit(0);
      return true;
    });
    Progress(*p).buyPen(7, 10000);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ink::Prefs p(file_);
  EXPECT_EQ(read(p, kPen7Sale), dieAt <= kSaleStatements ? kBeforeSale : kAfterSale);
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, SaleOnDisk, ::testing::Range(1, kSaleStatements + 2),
                         [](const auto& info) { return "Statement" + std::to_string(info.param); });

}  // namespace
}  // namespace inkfall
