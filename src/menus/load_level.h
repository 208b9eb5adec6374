// LoadLevel: the play scene's level loader. When the play scene wakes it builds the level stored
// under "load_level" from its template "Level/" + three digits, before any of the scene's
// components start. A level file that is missing or broken does not take the game down: the
// reader's one-line error goes to the log, and the player sees "Level N could not be loaded"
// with a button back to the level selection.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/core/object.h"

namespace inkfall {

class LoadLevel : public ink::Component {
 public:
  void awake() override;

  // The level built (its root), or none after a failure.
  ink::GameObject* levelRoot() const { return level_.get(); }
  // The reader's message after a failure, "" after a success.
  const std::string& error() const { return error_; }
  // The on-screen notice shown after a failure (none otherwise).
  ink::GameObject* notice() const { return notice_.get(); }

 private:
  void showFailure(int level);

  ink::Handle<ink::GameObject> level_;
  ink::Handle<ink::GameObject> notice_;
  std::string error_;
};

}  // namespace inkfall
