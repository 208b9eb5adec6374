/*
 * Runs the paged mode cards and the star locks on them. Each frame the pager moves the cards, then
 * the centred card's name is shown and its button is allowed or refused. A lock reads its stored
 * flag and the star records once at start, and afterwards update drives its shake, note and unlock
 * moment from countdown timers. The two classes meet only in the active state of the lock object:
 * once it is hidden, the card's button can be enabled on a later pass. UnlockMode stores the flag
 * and OpenLock plays the moment; neither calls the other.
 */
#include "menus/select_mode.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "play/level_files.h"
#include "save/keys.h"

namespace inkfall {

// ------------------------------------------------------------------ SelectMode

void SelectMode::start() {
  maxMode = layOutPages("cards");
  const int n = int(gameObject().childCount());
  levelCounts_.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    // Card i stands for mode i + 1, so the order of the children decides whose level files are
    // counted.
    int count = levelFilesInMode(engine(), i + 1);
    levelCounts_[size_t(i)] = count;
    ink::GameObject* card = gameObject().child(size_t(i));
    if (ink::GameObject* label = card->findChild("Levels"))
      if (auto* text = label->getComponent<ink::Text>())
        text->setText(count > 0 ? std::to_string(count) + (count == 1 ? " level" : " levels")
                                : std::string("coming soon"));
    // No star lock to open a mode that has nothing in it yet.
    if (count == 0 && i > 0 && card->child(0)) card->child(0)->setActive(false);
  }
}

void SelectMode::update() {
  // Paging comes first, so a change it makes to modeNumber through current() shows in the same
  // frame.
  stepPages();
  ShowModeName();
}

ink::Button* SelectMode::cardButton(int index) const {
  ink::GameObject* card = gameObject().child(size_t(index));
  return card ? card->getComponent<ink::Button>() : nullptr;
}

void SelectMode::ShowModeName() {
  // There are four name objects; an index outside 0–3 leaves names and buttons as they were.
  if (modeNumber < 0 || modeNumber > 3) return;
  const ink::Handle<ink::GameObject>* names[] = {&origin, &woods, &water, &gravity};
  for (int i = 0; i < 4; ++i)
    if (*names[i]) (*names[i])->setActive(i == modeNumber);
  for (int i = 0; i < 4; ++i) {
    ink::Button* button = cardButton(i);
    if (!button) continue;
    if (i != modeNumber || !cardHasLevels(i)) {
      button->interactable = false;
      continue;
    }
    if (i == 0) {
      button->interactable = true;
      continue;
    }
    // With the lock active the button is left alone, not disabled. A card that has been off centre
    // arrives with its button already off from an earlier pass, so it stays shut until the lock is
    // hidden.
    ink::GameObject* lock = gameObject().child(size_t(i))->child(0);
    if (!lock || !lock->activeSelf()) button->interactable = true;
  }
}

INK_COMPONENT(SelectMode, "SelectMode") {
  // maxMode is not registered as a field, because start works it out from the layout.
  describePager(t);
  t.field("modeNumber", &SelectMode::modeNumber);
  t.field("origin", &SelectMode::origin);
  t.field("woods", &SelectMode::woods);
  t.field("water", &SelectMode::water);
  t.field("gravity", &SelectMode::gravity);
  t.field("uiButton", &SelectMode::uiButton);
  t.op("ShowModeName", &SelectMode::ShowModeName);
}

// ------------------------------------------------------------------ StarUnlockMode

int StarUnlockMode::threshold(int mode) {
  switch (mode) {
    case 2:
      return 30;
    case 3:
      return 90;
    case 4:
      return 150;
    default:
      return 0;
  }
}

// Sums the modes before this one, not this mode's own stars. For mode 3, 70 stars in mode 1 and 15
// in mode 2 give 85 of the 90 needed.
int StarUnlockMode::gathered() const {
  switch (mode) {
    case 2:
      return fromMode1;
    case 3:
      return fromMode1 + fromMode2;
    case 4:
      return fromMode1 + fromMode2 + fromMode3;
    default:
      return 0;
  }
}

void StarUnlockMode::start() {
  ink::Prefs& prefs = engine().prefs();
  // Indexed by mode number; slots 0 and 1 stay zero.
  int flags[5] = {0, 0, 0, 0, 0};
  for (int m = 2; m <= 4; ++m) {
    flags[m] = prefs.getInt(keys::unlockMode(m), 0);
    ink::Log::debug(keys::unlockMode(m) + " = " + std::to_string(flags[m]));
  }
  if (mode >= 2 && mode <= 4 && flags[mode] == 1) {
    if (lockObj) lockObj->setActive(false);
    if (mode == 2) ink::Log::debug("Mo khoa mode 2");
  }

  fromMode1 = fromMode2 = fromMode3 = 0;
  // A record not yet stored counts as 0. The three sums stay fixed until the next start.
  for (int i = 1; i <= 90; ++i) fromMode1 += prefs.getInt(keys::starRecord(1, i), 0);
  for (int j = 1; j <= 20; ++j) fromMode2 += prefs.getInt(keys::starRecord(2, j), 0);
  for (int k = 1; k <= 20; ++k) fromMode3 += prefs.getInt(keys::starRecord(3, k), 0);

  // Each animated frame is offset from these rest positions, not from the current ones, so the
  // movement cannot drift.
  if (lockObj) {
    lockRest_ = lockObj->transform().localPosition();
    restKnown_ = true;
  }
  if (shackle) shackleRest_ = shackle->transform().localPosition();
  if (need) need->setActive(false);
  // Comes after the stored flag has hidden the lock, because the band depends on the lock's active
  // state.
  showBand();

  int needed = threshold(mode);
  // This return also keeps flags[mode] below in range, since only modes 2 to 4 have a threshold.
  if (needed == 0) return;  // not a locked mode
  int sum = gathered();
  if (show) show->setText(std::to_string(sum) + "/" + std::to_string(needed));
  if (sum >= needed && flags[mode] == 0) {
    if (lockObj)
      if (auto* button = lockObj->getComponent<ink::Button>()) button->setEnabled(true);
    if (anim) anim->setEnabled(true);
  }
}

void StarUnlockMode::UnlockMode() {
  // The flag is read back only in start, so storing it does not by itself hide the lock in the
  // running scene.
  if (mode >= 2 && mode <= 4) engine().prefs().setInt(keys::unlockMode(mode), 1);
}

std::string StarUnlockMode::needLine(int stars) {
  return std::to_string(stars) + (stars == 1 ? " more star needed" : " more stars needed");
}

void StarUnlockMode::showBand() {
  // A mode with no level yet says "coming soon", not Play, even with its lock gone.
  bool open = (!lockObj || !lockObj->activeSelf()) && levelFilesInMode(engine(), mode) > 0;
  if (playBand) playBand->setActive(open);
}

void StarUnlockMode::LockedTap() {
  if (!lockObj || !lockObj->activeInHierarchy() || unlocking()) return;
  int missing = threshold(mode) - gathered();
  if (missing <= 0) return;  // it can open: the lock's own press does that
  // Both timers are set afresh, so a repeated tap restarts the shake and keeps the note up for its
  // full time again.
  shakeLeft_ = kShakeSeconds;
  noteLeft_ = kNoteSeconds;
  if (needText) needText->setText(needLine(missing));
  if (need) need->setActive(true);
  if (refusedAudio) refusedAudio->Play();
}

void StarUnlockMode::OpenLock() {
  if (!lockObj || !lockObj->activeSelf() || unlocking()) return;
  unlockLeft_ = kUnlockSeconds;
  // Ends a shake in progress, so update does not keep swinging the lock while it opens.
  shakeLeft_ = 0;
  if (anim) anim->setEnabled(false);  // its pulse would fight the moment
  if (auto* button = lockObj->getComponent<ink::Button>()) button->setEnabled(false);
  if (need) need->setActive(false);
  if (unlockAudio) unlockAudio->Play();
}

// Used after the shake and after the unlock moment. restKnown_ guards against moving the lock to a
// position that start never recorded.
void StarUnlockMode::restoreLook() {
  if (lockObj) {
    if (restKnown_) lockObj->transform().setLocalPosition(lockRest_);
    lockObj->transform().setLocalScale({1, 1, 1});
    if (auto* rt = lockObj->getComponent<ink::RectTransform>()) rt->alpha = 1;
  }
  if (shackle) shackle->transform().setLocalPosition(shackleRest_);
}

void StarUnlockMode::update() {
  float dt = engine().time().frameTime;
  // The note may be shared by the cards: it goes only while it still says this card's line.
  if (noteLeft_ > 0 && (noteLeft_ -= dt) <= 0 && need &&
      (!needText || needText->text == needLine(threshold(mode) - gathered())))
    need->setActive(false);
  if (shakeLeft_ > 0 && lockObj) {
    // Clamping to exactly 0 makes the equality test below reliable, and it passes once because the
    // outer test needs time left.
    shakeLeft_ = std::max(0.f, shakeLeft_ - dt);
    float u = 1 - shakeLeft_ / kShakeSeconds;
    // The factor 1 - u makes the swings die out. At u = 1/12 the sine is 1 and the offset is 12 *
    // 11/12 = 11; at u = 1 it is 0.
    float dx = 12 * (1 - u) * std::sin(u * 6 * ink::kPi);  // three swings, reference pixels
    lockObj->transform().setLocalPosition(lockRest_ + ink::Vec3{dx, 0, 0});
    if (shakeLeft_ == 0) restoreLook();
  }
  if (unlockLeft_ > 0 && lockObj) {
    unlockLeft_ = std::max(0.f, unlockLeft_ - dt);
    float u = 1 - unlockLeft_ / kUnlockSeconds;
    // First the shackle springs up, then the whole lock swells and fades away.
    float lift = std::min(1.f, u / 0.35f);
    if (shackle) shackle->transform().setLocalPosition(shackleRest_ + ink::Vec3{0, -10 * lift, 0});
    // Stays 0 until u = 0.35 (0.28 seconds), then fills the remaining time. At u = 0.675 it is
    // 0.5, which gives a scale of 1.1 and an alpha of 0.5.
    float fade = std::clamp((u - 0.35f) / 0.65f, 0.f, 1.f);
    float s = 1 + 0.2f * fade;
    lockObj->transform().setLocalScale({s, s, 1});
    if (auto* rt = lockObj->getComponent<ink::RectTransform>()) rt->alpha = 1 - fade;
    if (unlockLeft_ == 0) {
      restoreLook();
      lockObj->setActive(false);  // the card's button may now be enabled when centred
      // Must follow the hiding of the lock, or showBand would still find it active and keep the
      // band off.
      showBand();
    }
  }
}

INK_COMPONENT(StarUnlockMode, "StarUnlockMode") {
  t.field("mode", &StarUnlockMode::mode);
  t.field("lockObj", &StarUnlockMode::lockObj);
  t.field("show", &StarUnlockMode::show);
  t.field("anim", &StarUnlockMode::anim);
  t.field("playBand", &StarUnlockMode::playBand);
  t.field("need", &StarUnlockMode::need);
  t.field("needText", &StarUnlockMode::needText);
  t.field("shackle", &StarUnlockMode::shackle);
  t.field("refusedAudio", &StarUnlockMode::refusedAudio);
  t.field("unlockAudio", &StarUnlockMode::unlockAudio);
  t.op("UnlockMode", &StarUnlockMode::UnlockMode);
  t.op("LockedTap", &StarUnlockMode::LockedTap);
  t.op("OpenLock", &StarUnlockMode::OpenLock);
}

}  // namespace inkfall
