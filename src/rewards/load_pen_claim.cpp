#include "rewards/load_pen_claim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "play/ui_control.h"
#include "save/progress.h"

namespace inkfall {

int LoadPenClaim::penNumberFromName(const std::string& name) {
  if (name.size() < 7) return 0;
  const char tens = name[5], ones = name[6];
  if (!std::isdigit(static_cast<unsigned char>(tens)) ||
      !std::isdigit(static_cast<unsigned char>(ones)))
    return 0;
  return (tens - '0') * 10 + (ones - '0');
}

void LoadPenClaim::start() {
  anim = gameObject().getComponent<ink::Animator>();
  uiControl = scene().findComponent<UIControl>("MainUI");
  penNumber = penNumberFromName(gameObject().name);
  if (penNumber == 0)
    ink::Log::error("LoadPenClaim on \"" + gameObject().name +
                    "\": the name must hold the pen's two digits at positions 5 and 6 "
                    "(\"Meter07\")");
  if (std::optional<PenFill> fill = penFill(penNumber)) {
    load1 = fill->threeStars;
    load2 = fill->otherwise;
  }
  if (!slider) ink::Log::error("LoadPenClaim on \"" + gameObject().name + "\": no slider");

  const int load = Progress(engine().prefs()).penLoad();
  if (slider) slider->setValue(float(load));
  tempLoad = load;
  sliderPos = load;
  if (claim) claim->setText(std::to_string(tempLoad) + "%");
  // Leaving the screen before the wait is over stores nothing (the timer goes with us).
  after(kWaitSeconds, [this] { beginLoad = true; });
}

void LoadPenClaim::update() {
  // Claimed this frame (the meter goes at the end of it): filling again would store the old
  // target over the emptied meter.
  if (claimed_) return;
  if (beginLoad) LoadPen();
  fullCheck();
}

void LoadPenClaim::LoadPen() {
  if (!slider) return;
  const int stars = uiControl ? uiControl->countStar : 0;
  const int target = sliderPos + (stars == 3 ? load1 : load2);
  // The same value every frame: the win's progress is kept from the first frame of filling.
  Progress(engine().prefs()).savePenLoad(target);

  const float value = slider->value();
  const float goal = float(target);
  if (value != goal) {
    // At most one step a frame, never past the target. The steps are counted from where the
    // filling began rather than added up, so float sums do not drift: 100 frames take 0 to
    // exactly 20, and 50 take 90 to exactly 100.
    if (fillSteps_ == 0) fillFrom_ = value;
    ++fillSteps_;
    const double travel = double(kStepPerFrame) * fillSteps_;
    const double next = goal > fillFrom_ ? std::min(double(fillFrom_) + travel, double(goal))
                                         : std::max(double(fillFrom_) - travel, double(goal));
    slider->setValue(float(next));
  }
  if (slider->value() > float(tempLoad)) {
    tempLoad += 1;
    if (claim) claim->setText(std::to_string(tempLoad) + "%");
  }
}

void LoadPenClaim::fullCheck() {
  if (!slider || slider->value() != kFull) return;
  // Every frame while full: each step is a no-op once done, and the animator does not restart
  // the state it is playing.
  if (musicWin) musicWin->setEnabled(false);
  if (prizePopup) prizePopup->setEnabled(true);
  if (backgroundOFF) backgroundOFF->setEnabled(false);
  if (claimButton) claimButton->setActive(true);
  slider->gameObject().setActive(false);
  if (anim) anim->play("claim_pen");
  if (blackBackground) blackBackground->setActive(true);
}

void LoadPenClaim::ClaimPen() {
  if (claimed_) return;  // claimed already this frame
  if (penNumber < 1 || penNumber > 9) {
    // A badly named meter must not empty the shared meter for a pen that does not exist.
    ink::Log::error("LoadPenClaim on \"" + gameObject().name + "\": no pen " +
                    std::to_string(penNumber) + " to claim");
    return;
  }
  claimed_ = true;
  Progress(engine().prefs()).claimPen(penNumber);
  if (blackBackground) blackBackground->setActive(false);
  scene().destroy(&gameObject());
}

INK_COMPONENT(LoadPenClaim, "LoadPenClaim") {
  t.field("slider", &LoadPenClaim::slider);
  t.field("sliderPos", &LoadPenClaim::sliderPos);
  t.field("claim", &LoadPenClaim::claim);
  t.field("penNumber", &LoadPenClaim::penNumber);
  t.field("load1", &LoadPenClaim::load1);
  t.field("load2", &LoadPenClaim::load2);
  t.field("tempLoad", &LoadPenClaim::tempLoad);
  t.field("claimButton", &LoadPenClaim::claimButton);
  t.field("lightEffects", &LoadPenClaim::lightEffects);
  t.field("blackBackground", &LoadPenClaim::blackBackground);
  t.field("backgroundOFF", &LoadPenClaim::backgroundOFF);
  t.field("anim", &LoadPenClaim::anim);
  t.field("prizePopup", &LoadPenClaim::prizePopup);
  t.field("musicWin", &LoadPenClaim::musicWin);
  t.op("LoadPen", &LoadPenClaim::LoadPen);
  t.op("ClaimPen", &LoadPenClaim::ClaimPen);
}

}  // namespace inkfall
