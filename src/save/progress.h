// Progress: every rule that turns a played result into saved values, in one place. What a won
// level pays and records (the unlock value, coins from the star record, the new record, the
// rating counter), the x2 reward, the pen-claim meter's value and the claim of a pen, and the
// pen shop's purchase and choice of a pen. Screens ask it and show what it answers; none of them
// writes these keys itself.
//
// Each call that changes several keys writes them in one transaction of the preferences store:
// a crash (or a failed write) leaves the file with the whole change or none of it, so a win is
// never half paid and never paid twice. Progress keeps no state of its own: it is a view of the
// store, made where it is needed (`Progress(engine().prefs()).payWin(level, stars)`).
#pragma once

#include <optional>

namespace ink {
class Prefs;
}

namespace inkfall {

// --- The rules, on values alone ---

// What a star result is worth in coins over all the wins of one level: 50, 100, 200 for 1–3
// stars, 0 for anything else.
int coinsWorth(int stars);
// Coins a play with `stars` pays against the star record `record`: the difference between what
// the two results are worth, so a level pays 50, 100 or 200 in all, however the player improves.
// 0 unless the play beats the record.
int coinReward(int stars, int record);
// The unlock value a win of `level` (1–150) leaves when `stored` is stored; nullopt when nothing
// is written. Basic and collect wood store level + 2 only when that opens more; water and space
// store level + 2 whatever was stored (the global number is above every level-in-mode, so it
// opens the whole mode). The last two levels of a mode, and numbers outside 1–150, write nothing.
std::optional<int> unlockAfterWin(int level, int stored);

// The pen-claim meter's fill per win for pen 1–9: `threeStars` for a 3-star win, `otherwise` for
// any other. Nullopt outside 1–9 (the meter keeps the values its scene gives it).
struct PenFill {
  int threeStars;
  int otherwise;
};
std::optional<PenFill> penFill(int pen);
// The meter's target for this win: the value stored when the meter started plus the fill; it
// may pass 100 (the claim is offered from 100).
int penLoadTarget(int startLoad, int stars, PenFill fill);

// The pen shop's price of pen `pen`, in coins: 5000 for pens 6 and 8, 10000 for 7 and 9, 3000
// for every other.
int penPrice(int pen);

// What a win's coin reward came to.
struct CoinPay {
  enum class Outcome {
    NoStars,    // a 0-star play: nothing paid, no record written
    NoLevel,    // stars but no level 1–150 to hold a record: nothing written
    NotBeaten,  // the stored record is as good or better: nothing paid
    Paid,       // `coins` added to "Coin" and the record raised to the play's stars
  } outcome;
  int coins = 0;  // paid by this win (Paid only)
};

// What a pen purchase came to.
enum class PenPurchase {
  Bought,       // the price taken off "Coin", the pen owned, the pen-claim meter empty again
  TooFewCoins,  // "Coin" is below the price: nothing changed
  Owned,        // the pen is owned already: nothing changed (a pen is never paid for twice)
  NotSaved,     // the store could not save it: nothing changed, in memory or on file
};

// --- The rules applied to the store ---

class Progress {
 public:
  explicit Progress(ink::Prefs& prefs) : prefs_(prefs) {}

  // A won level with the stars of this play, in one transaction: the unlock value, the coin
  // reward and the new star record, and one more win counted for the rating prompt.
  CoinPay payWin(int level, int stars);
  // The coin reward and the new star record alone, in one transaction.
  CoinPay payCoins(int level, int stars);
  // The x2 reward: `coins` (what the win paid) added once more.
  void payDouble(int coins);

  // The first pen among 0–5 not owned yet is stored under "ClaimPen"; nothing when all six are.
  void recordNextPenToClaim();
  // The first pen 1..`meters` not owned yet (the one whose meter the win screen shows); 0 when
  // every one is owned. Pen 0 is the starting pen and has no meter.
  int nextPenToWin(int meters) const;
  // "ClaimPen" as stored.
  int claimPenCounter() const;

  // The pen-claim meter: the shared value "PenLoad", and its new value while a meter fills.
  int penLoad() const;
  void savePenLoad(int value);
  // The claim of pen `pen`, in one transaction: it is owned and selected, the meter is empty
  // again and the claim counter goes up by one.
  void claimPen(int pen);

  // --- The pen shop ---
  int coins() const;
  bool ownsPen(int pen) const;  // "Pen" + n is 1
  // "Pen" as stored: the pen the next stroke is drawn with, used as it is (not checked against
  // what is owned).
  int selectedPen() const;
  void selectPen(int pen);
  // Pen `pen` bought for `price` coins, in one transaction: the coins go, the pen is owned and
  // the pen-claim meter starts again from empty. The bought pen is not selected. When the store
  // cannot save the transaction the purchase is taken back in memory as well, so a purchase
  // is never kept for a later write to save, and the player keeps the coins.
  PenPurchase buyPen(int pen, int price);

 private:
  CoinPay coinsAndRecord(int level, int stars);

  ink::Prefs& prefs_;
};

}  // namespace inkfall
