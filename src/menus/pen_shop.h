// PenShop: the pen shop's pager, on the object whose children are the pages of the ten pens in
// pen-index order. The strip follows the finger and, on release, eases to the page whose window
// holds the release value (the arrows page one at a time); that page's pen is the current pen,
// its page grows to full size while the others shrink, even while the finger is still down.
// Three objects show the current pen's status: the unlock button (with its price label) for a
// pen not owned, the select button for an owned pen not in use, the selected marker for the pen
// in use. Everything shown is read from the preferences store every frame, so a purchase or a
// choice shows at once.
//
// The price is the label's: the unlock button reads it back, so what the player sees is what
// is paid. While the coins fall short the unlock button is dimmed and its note says how many
// more are needed. A purchase goes through the progress model in one transaction; when the
// store cannot save it, nothing is spent and the note says so.
//
// PenBadge: the status of one page's pen on the page itself: its price beside a coin while it
// is not owned, else "Owned" or "Selected".
#pragma once

#include <string>

#include "menus/pager.h"
#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class PenShop : public Pager {
 public:
  // From Pager, in this order: scrollbar, pos, distance, scrollbarPos.
  int penNumber = 0;                         // pen index of the current page
  ink::Handle<ink::GameObject> unlockPen;    // unlock button, for a pen not owned
  ink::Handle<ink::GameObject> selectedPen;  // marker of the pen in use
  ink::Handle<ink::GameObject> selectPen;    // select button, for an owned pen not in use
  ink::Handle<ink::Text> coin;               // the price label, read back when unlocking
  // Under the unlock button: the coins still needed, or why a purchase was not made.
  ink::Handle<ink::Text> note;
  ink::Handle<ink::AudioSource> boughtSound;   // played when a pen is bought
  ink::Handle<ink::AudioSource> refusedSound;  // a tap on the dimmed unlock button

  // Called every frame, in this order.
  void ChangePage();
  void ShowPenStatus();
  void ShowCoinUnlock();
  // The unlock button pressable only with enough coins; the note says how many are missing.
  void ShowUnlockNote();

  // The select button: the current pen becomes the pen in use.
  void SelectPen();
  // The unlock button: the price in the label is paid for the current pen, when the coins
  // reach it. The bought pen is owned but not selected.
  void UnlockPen();
  // A tap on the unlock button while it is dimmed: it shakes and the refusal sounds (its note
  // already says why).
  void RefusedUnlock();

  void start() override;
  void update() override;

  // How long the note keeps a purchase's failure, seconds of game clock.
  static constexpr double kFailureNoteSeconds = 3;
  static constexpr float kShakeSeconds = 0.4f;

 protected:
  int& current() override { return penNumber; }
  int pageLimit() const override { return int(pos.size()); }

 private:
  void hideFarPages();
  void shakeUnlock();

  double failureUntil_ = -1;
  float shakeLeft_ = 0;  // seconds of the refusal shake still to run  // game clock until which the
                         // note reports a failed purchase
};

class PenBadge : public ink::Component {
 public:
  int pen = 0;
  ink::Handle<ink::GameObject> priceRow;  // shown while the pen is not owned
  ink::Handle<ink::Text> price;           // in the price row
  ink::Handle<ink::Text> status;          // "Owned" or "Selected", shown once owned

  void onEnable() override { update(); }  // a page coming into view shows the news at once
  void update() override;
};

}  // namespace inkfall
