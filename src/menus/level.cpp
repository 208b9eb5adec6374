/*
 * Turns a button's object name into a level number and uses it to look up whether the level file
 * exists, how far the mode is unlocked and which stars to show. start must read the number first,
 * because SetUp and ShowStar both work from it. SetUp leaves its verdict in available_ and in the
 * lock's active state, and LoadScene later tests just those two before it stores the level and
 * changes scene.
 */
#include "menus/level.h"

#include <cctype>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_controls.h"
#include "play/level_files.h"
#include "save/keys.h"

namespace inkfall {

// Reads at most two digits and stops at the first other character: "Button 07" gives 7, "Button
// 7x" gives 7 and "Button 123" gives 12.
int Level::numberInName(const std::string& name) {
  constexpr size_t kAt = 7;
  int value = 0;
  bool any = false;
  for (size_t i = kAt; i < kAt + 2 && i < name.size(); ++i) {
    // The cast matters because isdigit is undefined for a negative char, which a non-ASCII name
    // can hold.
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) break;
    value = value * 10 + (name[i] - '0');
    any = true;
  }
  return any ? value : 0;
}

void Level::start() {
  // Overwrites whatever the scene set in the registered level field; the name decides.
  level = numberInName(gameObject().name);
  if (level == 0)
    ink::Log::error("Level button \"" + gameObject().name +
                    "\": its name needs the level number at index 7 (\"Button 07\")");
  SetUp();
  ShowStar();
}

void Level::SetUp() {
  // Files are numbered across all modes, so the mode's offset is added; the unlock value and star
  // record use the number within the mode.
  available_ = levelFileExists(engine(), level + levels::modeOffset(mode));
  if (!available_) {
    // Not written yet: "coming soon" over the button, whatever the unlock value says.
    if (locked) locked->setActive(false);
    if (comingSoon) comingSoon->setActive(true);
    if (auto* button = gameObject().getComponent<ink::Button>()) button->interactable = false;
    return;
  }
  if (comingSoon) comingSoon->setActive(false);
  int unlocked = engine().prefs().getInt(levels::unlockKey(mode), 0);
  // An unlock value of 5 opens buttons 1 to 5; on later ones the lock and number stay as the scene
  // set them.
  if (unlocked >= level) {
    if (locked) locked->setActive(false);
    if (levelNumber) levelNumber->setText(std::to_string(level));
  }
}

// Stars are only ever hidden here, never shown, so the scene has to supply all three active; a
// record of 3 or more leaves them alone.
void Level::ShowStar() {
  int stars = engine().prefs().getInt(keys::starRecord(mode, level), 0);
  auto hide = [](const ink::Handle<ink::GameObject>& o) {
    if (o) o->setActive(false);
  };
  if (stars <= 0) {
    hide(star1);
    hide(star2);
    hide(star3);
  } else if (stars == 1) {
    hide(star2);
    hide(star3);
  } else if (stars == 2) {
    hide(star3);
  }
}

void Level::LoadScene() {
  if (!available_) return;
  // The lock object itself is the locked state, so a button with no lock set counts as open.
  if (locked && locked->activeSelf()) return;
  // Must be stored before the scene change, since LoadLevel reads it on waking.
  engine().prefs().setInt(keys::kLoadLevel, level + levels::modeOffset(mode));
  engine().loadScene(levels::kPlayScene);
}

void LoadSceneTemp::start() {
  levelNumber = Level::numberInName(gameObject().name);
  if (levelName) levelName->setText(std::to_string(levelNumber));
}

void LoadSceneTemp::LoadScene01() { engine().loadScene(157); }
void LoadSceneTemp::LoadScene02() { engine().loadScene(158); }
void LoadSceneTemp::LoadScene03() { engine().loadScene(159); }

INK_COMPONENT(Level, "Level") {
  t.field("levelNumber", &Level::levelNumber);
  t.field("locked", &Level::locked);
  t.field("level", &Level::level);
  t.field("mode", &Level::mode);
  t.field("star1", &Level::star1);
  t.field("star2", &Level::star2);
  t.field("star3", &Level::star3);
  t.field("comingSoon", &Level::comingSoon);
  t.op("LoadScene", &Level::LoadScene);
  t.op("SetUp", &Level::SetUp);
  t.op("ShowStar", &Level::ShowStar);
}

INK_COMPONENT(LoadSceneTemp, "LoadSceneTemp") {
  t.field("levelName", &LoadSceneTemp::levelName);
  t.field("levelNumber", &LoadSceneTemp::levelNumber);
  t.op("LoadScene01", &LoadSceneTemp::LoadScene01);
  t.op("LoadScene02", &LoadSceneTemp::LoadScene02);
  t.op("LoadScene03", &LoadSceneTemp::LoadScene03);
}

}  // namespace inkfall
