// QuitPrompt: the start screen's way out of the game. Escape there asks first ("Quit Inkfall?"
// with Quit and Stay): Ask shows the panel, Stay (or Escape again) hides it, Quit ends the game.
#pragma once

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class QuitPrompt : public ink::Component {
 public:
  ink::Handle<ink::GameObject> panel;  // hidden until asked

  void Ask();
  void Stay();
  void Quit();

  void start() override;
};

}  // namespace inkfall
