// RewardedAdButton: the waiting look of a button that plays a rewarded ad (the HUD's hint, the
// level-complete screen's x2). While the ad bridge has no rewarded ad ready it shows `loading`
// (a small spinner on the button); a press that finds none shows `note` for a while: "no ad
// available, try again" once a load has failed, else that one is still on its way. What the
// press does is the button's own binding; this only tells the player why nothing plays yet.
// Without the services (a level started on its own) the button pays at once: nothing shows.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class RewardedAdButton : public ink::Component {
 public:
  ink::Handle<ink::GameObject> loading;  // shown while no rewarded ad is ready
  ink::Handle<ink::GameObject> note;     // shown for `noteSeconds` after a press with no ad
  ink::Handle<ink::Text> noteText;
  float noteSeconds = 2.5f;

  static constexpr const char* kFailedText = "no ad available, try again";
  static constexpr const char* kLoadingText = "the ad is still loading";

  enum class AdState { NoServices, Ready, Loading, Failed };
  // What the ad bridge has for rewarded ads now.
  static AdState adState(ink::Engine& engine);

  void start() override;
  void update() override;

 private:
  void pressed();
  float noteLeft_ = 0;  // seconds
};

}  // namespace inkfall
