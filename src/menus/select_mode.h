// SelectMode: the mode cards of the home screen (basic, collect wood, water, space, the
// children of its object in that order), paged by the pager rule. Every frame it shows the
// centred mode's name and lets only that card's button be pressed; a card of index 1–3 whose
// first child (its star lock) is active keeps its button as it is. A mode with no level file
// yet shows "coming soon" on its card (the card's "Levels" label; its star lock is hidden) and
// its button is never enabled; the other cards' labels count the levels there are.
//
// StarUnlockMode: the star lock on the card of mode 2, 3 or 4. It shows the stars gathered
// against the mode's threshold, becomes pressable (button on, animation on) once enough are
// gathered, and UnlockMode stores the mode's flag; from the next start the lock is gone.
#pragma once

#include <vector>

#include "menus/pager.h"
#include "platform/audio/audio.h"
#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class SelectMode : public Pager {
 public:
  int modeNumber = 1;  // the centred card, 0-based: 0 basic ... 3 space
  int maxMode = 0;     // number of cards, set at start
  ink::Handle<ink::GameObject> origin;
  ink::Handle<ink::GameObject> woods;
  ink::Handle<ink::GameObject> water;
  ink::Handle<ink::GameObject> gravity;
  ink::Handle<ink::AudioSource> uiButton;

  void ShowModeName();

  void start() override;
  void update() override;

  // The button of card `index` (on the card's own object), or null.
  ink::Button* cardButton(int index) const;
  // Card `index` has levels to offer (known from start on).
  bool cardHasLevels(int index) const {
    return index >= 0 && size_t(index) < levelCounts_.size() && levelCounts_[size_t(index)] > 0;
  }

 protected:
  int& current() override { return modeNumber; }
  int pageLimit() const override { return maxMode; }

 private:
  std::vector<int> levelCounts_;  // level files of each card's mode
};

class StarUnlockMode : public ink::Component {
 public:
  int mode = 0;
  ink::Handle<ink::GameObject> lockObj;
  ink::Handle<ink::Text> show;
  ink::Handle<ink::Animator> anim;

  void UnlockMode();
  void start() override;

  // Stars needed to open `mode` (30, 90, 150; 0 for a mode without a lock).
  static int threshold(int mode);
  int gathered() const;  // the stars counted towards this card's threshold

 private:
  int fromMode1 = 0;
  int fromMode2 = 0;
  int fromMode3 = 0;
};

}  // namespace inkfall
