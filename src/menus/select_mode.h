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
// Around that rule it answers the player: a tap on a lock that cannot open yet shakes it and
// says how many more stars are needed (LockedTap, the lock button's onRefused); opening the
// mode plays a short unlock moment (OpenLock: the shackle lifts, the lock swells and fades, a
// sound) before the lock goes and the card becomes playable; an open card's band says Play.
#pragma once

#include <string>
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
  // The answers around the lock (all optional).
  ink::Handle<ink::GameObject> playBand;     // "Play" on the band, shown once the lock is gone
  ink::Handle<ink::GameObject> need;         // the "N more stars needed" note, shown a while
  ink::Handle<ink::Text> needText;           // its text
  ink::Handle<ink::GameObject> shackle;      // the lock's shackle, lifted by the unlock moment
  ink::Handle<ink::AudioSource> refusedAudio;
  ink::Handle<ink::AudioSource> unlockAudio;

  static constexpr float kShakeSeconds = 0.4f;
  static constexpr float kNoteSeconds = 2.0f;
  static constexpr float kUnlockSeconds = 0.8f;

  void UnlockMode();
  // A tap on the lock while it cannot open: shake, the note, the soft "no".
  void LockedTap();
  // The unlock moment; at its end the lock is hidden and the Play band shown.
  void OpenLock();
  bool unlocking() const { return unlockLeft_ > 0; }
  bool shaking() const { return shakeLeft_ > 0; }
  // "1 more star needed", "12 more stars needed".
  static std::string needLine(int stars);

  void start() override;
  void update() override;

  // Stars needed to open `mode` (30, 90, 150; 0 for a mode without a lock).
  static int threshold(int mode);
  int gathered() const;  // the stars counted towards this card's threshold

 private:
  int fromMode1 = 0;
  int fromMode2 = 0;
  int fromMode3 = 0;

  void showBand();
  void restoreLook();
  float shakeLeft_ = 0, noteLeft_ = 0, unlockLeft_ = 0;  // seconds
  ink::Vec3 lockRest_, shackleRest_;
  bool restKnown_ = false;
};

}  // namespace inkfall
