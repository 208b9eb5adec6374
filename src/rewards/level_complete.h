// LevelComplete: the level-complete screen, on the win panel (a grandchild of the level root).
// When the win countdown first shows the panel it settles the win once: it raises the mode's
// unlock value, shows the strokes and the stars of this play, pays coins when the star record
// is beaten and stores the new record, shows the meter of the next pen to be won and counts the
// win for the rating prompt. Its x2 button pays this win's coins once more after a rewarded ad.
// What is paid and stored is the progress model's rule (save/progress.h), which writes the whole
// win in one transaction; this screen shows what it answers.
#pragma once

#include <vector>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"
#include "save/progress.h"  // coinReward, for the screen's callers

namespace inkfall {

class DrawingController;
class UIControl;

class LevelComplete : public ink::Component {
 private:
  ink::Handle<DrawingController> drawLine;  // on "Draw Line", taken by the completion pass
  ink::Handle<UIControl> uiControl;  // on "MainUI", taken by the completion pass

 public:
  ink::Handle<ink::Text> countLine;  // "Line: " and the strokes drawn
  ink::Handle<ink::GameObject> star1;
  ink::Handle<ink::GameObject> star2;
  ink::Handle<ink::GameObject> star3;
  ink::Handle<ink::Text> showCoin;  // "+" and the coins of this win
  int tempCoin = 0;                 // coins paid by this win: what the x2 reward pays again
  // Entry k−1 is the pen-claim meter of pen k; all hidden until the pass shows one.
  std::vector<ink::Handle<ink::GameObject>> pen;
  int level = 0;  // the level just won, 1–150

  // The x2 button; dimmed and unpressable once the doubling has been paid, or from the start
  // when this win paid nothing to double. It keeps its place, so the screen does not jump.
  ink::Handle<ink::Button> x2Button;

  // "Line: " followed by the drawing controller's stroke count.
  void ShowCountLine();
  // Hides the star images above the HUD's rating.
  void ShowStar();
  // The coin reward and the new star record (the completion pass pays them with the rest of the
  // win; called on its own it pays them alone).
  void ShowCoin();
  // Shows the meter of the lowest-numbered pen not owned yet.
  void LoadClaimPen();
  // The x2 button: a rewarded ad, then the completion step; without the services at once.
  void WatchVideoX2Coin();

  // True once the x2 reward has been paid for this win.
  bool x2Paid() const { return x2Paid_; }

  void start() override;

 private:
  void showCoinPaid(const CoinPay& pay);
  int stars() const;
  void disableX2();
  void x2Completed();

  bool x2Paid_ = false;
};

}  // namespace inkfall
