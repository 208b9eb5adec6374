#include "save/progress.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/store/prefs.h"
#include "save/keys.h"

namespace inkfall {

namespace {

// Pens 0–5 are the ones whose claim the HUD records at the start of a level.
constexpr int kLastRecordedPen = 5;

}  // namespace

int coinsWorth(int stars) {
  switch (stars) {
    case 1:
      return 50;
    case 2:
      return 100;
    case 3:
      return 200;
    default:
      return 0;
  }
}

int coinReward(int stars, int record) {
  if (stars < 1 || stars <= record) return 0;
  return coinsWorth(stars) - coinsWorth(record < 0 ? 0 : record);
}

std::optional<int> unlockAfterWin(int level, int stored) {
  const int mode = levels::modeOf(level);
  if (level < 1 || mode == 0) return std::nullopt;
  // The last two levels of a mode open nothing: L + 2 would point past the mode.
  if (level > levels::modeLastLevel(mode) - 2) return std::nullopt;
  const int value = level + 2;
  if (mode == 1 || mode == 2) {
    // Basic and collect wood only ever open further. (Writing only while the stored value is
    // below the level itself would leave the next level locked after winning the level the
    // value points at.)
    if (stored < value) return value;
    return std::nullopt;
  }
  // Water and space store the global number, which is above every level-in-mode (1–20), so any
  // value written opens the whole mode, even one lower than before.
  return value;
}

std::optional<PenFill> penFill(int pen) {
  // Pen 8 fills faster on a 3-star win than pens 7 and 9: that is the table, not a slip.
  static constexpr PenFill kFill[] = {{20, 10}, {20, 10}, {10, 5}, {10, 5}, {5, 2},
                                      {5, 1},   {3, 1},   {5, 1},  {3, 1}};
  if (pen < 1 || pen > 9) return std::nullopt;
  return kFill[pen - 1];
}

int penLoadTarget(int startLoad, int stars, PenFill fill) {
  return startLoad + (stars == 3 ? fill.threeStars : fill.otherwise);
}

int penPrice(int pen) {
  switch (pen) {
    case 6:
    case 8:
      return 5000;
    case 7:
    case 9:
      return 10000;
    default:
      return 3000;
  }
}

CoinPay Progress::payWin(int level, int stars) {
  CoinPay pay{};
  prefs_.batch([&] {
    if (level >= 1) {
      const std::string key = levels::unlockKey(levels::modeOf(level));
      if (!key.empty()) {
        if (auto value = unlockAfterWin(level, prefs_.getInt(key, 0))) prefs_.setInt(key, *value);
      }
    }
    pay = coinsAndRecord(level, stars);
    prefs_.setInt(keys::kShowRate, prefs_.getInt(keys::kShowRate, 0) + 1);
  });
  return pay;
}

CoinPay Progress::payCoins(int level, int stars) {
  CoinPay pay{};
  prefs_.batch([&] { pay = coinsAndRecord(level, stars); });
  return pay;
}

CoinPay Progress::coinsAndRecord(int level, int stars) {
  if (stars <= 0) return {CoinPay::Outcome::NoStars};
  const int mode = levels::modeOf(level);
  if (level < 1 || mode == 0) return {CoinPay::Outcome::NoLevel};
  const std::string recordKey = keys::starRecord(mode, levels::levelInMode(level));
  const int record = prefs_.getInt(recordKey, 0);
  if (stars <= record) return {CoinPay::Outcome::NotBeaten};
  const int amount = coinReward(stars, record);
  prefs_.setInt(keys::kCoin, prefs_.getInt(keys::kCoin, 0) + amount);
  prefs_.setInt(recordKey, stars);
  return {CoinPay::Outcome::Paid, amount};
}

void Progress::payDouble(int coins) {
  prefs_.setInt(keys::kCoin, prefs_.getInt(keys::kCoin, 0) + coins);
}

void Progress::recordNextPenToClaim() {
  for (int pen = 0; pen <= kLastRecordedPen; ++pen) {
    if (prefs_.getInt(keys::penOwned(pen), 0) == 0) {
      prefs_.setInt(keys::kClaimPen, pen);
      return;
    }
  }
}

int Progress::nextPenToWin(int meters) const {
  for (int pen = 1; pen <= meters; ++pen)
    if (prefs_.getInt(keys::penOwned(pen), 0) == 0) return pen;
  return 0;
}

int Progress::claimPenCounter() const { return prefs_.getInt(keys::kClaimPen, 0); }

int Progress::penLoad() const { return prefs_.getInt(keys::kPenLoad, 0); }

void Progress::savePenLoad(int value) { prefs_.setInt(keys::kPenLoad, value); }

void Progress::claimPen(int pen) {
  prefs_.batch([&] {
    prefs_.setInt(keys::penOwned(pen), 1);
    prefs_.setInt(keys::kPen, pen);
    prefs_.setInt(keys::kPenLoad, 0);
    prefs_.setInt(keys::kClaimPen, prefs_.getInt(keys::kClaimPen, 0) + 1);
  });
}

int Progress::coins() const { return prefs_.getInt(keys::kCoin, 0); }

bool Progress::ownsPen(int pen) const { return prefs_.getInt(keys::penOwned(pen), 0) == 1; }

int Progress::selectedPen() const { return prefs_.getInt(keys::kPen, 0); }

void Progress::selectPen(int pen) { prefs_.setInt(keys::kPen, pen); }

PenPurchase Progress::buyPen(int pen, int price) {
  if (ownsPen(pen)) return PenPurchase::Owned;
  const int before = coins();
  if (before < price) return PenPurchase::TooFewCoins;

  // What the three keys hold now (nothing, for a key never written), to take the purchase
  // back if it cannot be saved.
  struct Kept {
    std::string key;
    std::optional<int> value;
  };
  std::vector<Kept> kept;
  for (const std::string& key :
       {std::string(keys::kCoin), keys::penOwned(pen), std::string(keys::kPenLoad)})
    kept.push_back({key, prefs_.hasKey(key) ? std::optional(prefs_.getInt(key, 0)) : std::nullopt});

  const bool saved = prefs_.batch([&] {
    prefs_.setInt(keys::kCoin, before - price);
    prefs_.setInt(keys::penOwned(pen), 1);
    prefs_.setInt(keys::kPenLoad, 0);
  });
  if (saved) return PenPurchase::Bought;

  // The file still holds the state before the purchase (the transaction left nothing). Memory
  // goes back to it too: otherwise the next write that works would save a purchase the player
  // was told had failed.
  prefs_.batch([&] {
    for (const Kept& k : kept) {
      if (k.value)
        prefs_.setInt(k.key, *k.value);
      else
        prefs_.deleteKey(k.key);
    }
  });
  return PenPurchase::NotSaved;
}

}  // namespace inkfall
