#include "play/ui_control.h"

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "save/keys.h"

namespace inkfall {

namespace {

void setText(const ink::Handle<ink::Text>& label, const std::string& text) {
  if (label) label->setText(text);
}

void hide(const ink::Handle<ink::GameObject>& object) {
  if (object) object->setActive(false);
}

}  // namespace

int UIControl::allowance(size_t index) const {
  return index < setupStar.size() ? setupStar[index] : 0;
}

void UIControl::start() {
  ink::GameObject* root = gameObject().parent();
  level = root ? levels::levelFromName(root->name) : 0;
  if (level == 0)
    ink::Log::error("UIControl on \"" + gameObject().name +
                    "\": the level root's name must begin with the three-digit level number");
  if (setupStar.size() != 3)
    ink::Log::error("UIControl on \"" + gameObject().name + "\": setupStar needs 3 entries, has " +
                    std::to_string(setupStar.size()) + " (missing ones count as 0)");

  countStar = 3;
  setText(showDuocVe, std::to_string(allowance(2)));
  setText(countLine, std::to_string(tempCount));

  if (ink::GameObject* left = scene().find("CarLeft")) car = left;
  if (ink::GameObject* right = scene().find("CarRight")) car = right;

  if (ink::GameObject* h = scene().find("Hint")) {
    hint = h;
    h->setActive(false);
  }

  SetPenLoad();
  timeLine = engine().time().clock;
}

void UIControl::update() {
  CountLine();
  ShowStar();
  handPrompt();
}

void UIControl::CountLine() {
  const int a = allowance(2), b = allowance(1), c = allowance(0);
  const int n = tempCount;
  // Each band is left only when the count equals its next threshold exactly; the count rises
  // by one stroke at a time, so the rating passes every band for at least one frame.
  if (countStar == 3) {
    if (n == a + 1) {
      countStar = 2;
      setText(showDuocVe, std::to_string(a + b + 1));
    } else {
      setText(countLine, std::to_string(n));
      return;
    }
  }
  if (countStar == 2) {
    if (n - a - b == 2) {
      countStar = 1;
      setText(showDuocVe, std::to_string(a + b + c + 2));
    } else {
      setText(countLine, std::to_string(n));
      return;
    }
  }
  if (countStar == 1 && n - a - b - c == 3) {
    countStar = 0;
    setText(showDuocVe, "");
  }
  setText(countLine, std::to_string(n));
}

void UIControl::ShowStar() {
  if (countStar == 2) hide(star3);
  if (countStar == 1) hide(star2);
  if (countStar == 0) hide(star1);
}

void UIControl::handPrompt() {
  double now = engine().time().clock;
  if (now > timeLine + rate && !showed) {
    timeLine = now;
    if (hand) hand->setActive(true);
  }
}

void UIControl::SetPenLoad() {
  ink::Prefs& prefs = engine().prefs();
  for (int i = 0; i <= 5; ++i) {
    if (prefs.getInt(keys::penOwned(i), 0) == 0) {
      prefs.setInt(keys::kClaimPen, i);
      return;
    }
  }
}

void UIControl::ShowLevelNumber() {
  if (level > levels::kLevelCount) return;
  ink::GameObject* label = scene().find("ShowLevelNumber");
  ink::Text* text = label ? label->getComponent<ink::Text>() : nullptr;
  if (text) text->setText("Level " + std::to_string(levels::levelInMode(level)));
}

INK_COMPONENT(UIControl, "UIControl") {
  t.field("setupStar", &UIControl::setupStar);
  t.field("countStar", &UIControl::countStar);
  t.field("tempCount", &UIControl::tempCount);
  t.field("star1", &UIControl::star1);
  t.field("star2", &UIControl::star2);
  t.field("star3", &UIControl::star3);
  t.field("countLine", &UIControl::countLine);
  t.field("showDuocVe", &UIControl::showDuocVe);
  t.field("stopDrawLine", &UIControl::stopDrawLine);
  t.field("moveLeft", &UIControl::moveLeft);
  t.field("moveRight", &UIControl::moveRight);
  t.field("car", &UIControl::car);
  t.field("drawingAudio", &UIControl::drawingAudio);
  t.field("hint", &UIControl::hint);
  t.field("blockUI", &UIControl::blockUI);
  t.field("level", &UIControl::level);
  t.field("miniCamera", &UIControl::miniCamera);
  t.field("timeLine", &UIControl::timeLine);
  t.field("rate", &UIControl::rate);
  t.field("hand", &UIControl::hand);
  t.field("showed", &UIControl::showed);
  t.op("CountLine", &UIControl::CountLine);
  t.op("ShowStar", &UIControl::ShowStar);
  t.op("SetPenLoad", &UIControl::SetPenLoad);
  t.op("ShowLevelNumber", &UIControl::ShowLevelNumber);
}

}  // namespace inkfall
