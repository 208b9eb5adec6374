// Level: one level button of a level-selection scene. Its object's name carries the
// level-in-mode at index 7 ("Button 07"). At start it hides its lock and shows its number when
// the mode's unlock value reaches it, and shows as many stars as the level's star record.
// Pressing it while unlocked stores the level under "load_level" and loads the play scene.
// A level whose file is not in the game's data yet shows `comingSoon` instead of its lock and
// number, and its button cannot be pressed.
#pragma once

#include <string>

#include "platform/base/handle.h"
#include "platform/core/object.h"
#include "platform/ui/ui_controls.h"

namespace inkfall {

class Level : public ink::Component {
 public:
  ink::Handle<ink::Text> levelNumber;
  ink::Handle<ink::GameObject> locked;
  int level = 0;
  int mode = 1;
  ink::Handle<ink::GameObject> star1;
  ink::Handle<ink::GameObject> star2;
  ink::Handle<ink::GameObject> star3;
  ink::Handle<ink::GameObject> comingSoon;  // shown while the level has no file

  void LoadScene();
  void SetUp();
  void ShowStar();

  void start() override;

  // The two characters of `name` from index 7 as a decimal number; 0 when there are none.
  static int numberInName(const std::string& name);
  // The level's file is in the game's data (known from start on).
  bool available() const { return available_; }

 private:
  bool available_ = true;
};

// LoadSceneTemp: a test button that loads one of the three test scenes (build indices 157–159).
class LoadSceneTemp : public ink::Component {
 public:
  ink::Handle<ink::Text> levelName;
  int levelNumber = 0;

  void LoadScene01();
  void LoadScene02();
  void LoadScene03();

  void start() override;
};

}  // namespace inkfall
