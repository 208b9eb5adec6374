/*
 * Builds the stored level into the current scene while that scene wakes, or puts up an error
 * notice made entirely in code, so the notice needs no template of its own. Loading and building
 * report through the same error_ string, and both kinds of failure end in one log line and one
 * call to showFailure.
 */
#include "menus/load_level.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_controls.h"
#include "save/keys.h"

namespace inkfall {

void LoadLevel::awake() {
  int level = engine().prefs().getInt(keys::kLoadLevel, 0);
  std::string path = levels::levelTemplate(level);
  error_.clear();

  ink::Prefab prefab = engine().templates().load(path, &error_);
  // An empty prefab skips the build, so the load's own message stays in error_.
  ink::GameObject* root =
      prefab ? engine().templates().instantiate(*prefab, scene(), nullptr, &error_) : nullptr;
  if (root) {
    level_ = root;
    // Clears anything written along the way, so error() is empty whenever a root was built.
    error_.clear();
    return;
  }
  // Fallback for a step that failed without a message, so the log line is never blank.
  if (error_.empty()) error_ = "level template \"" + path + "\" could not be built";
  ink::Log::error(error_);
  showFailure(level);
}

void LoadLevel::showFailure(int level) {
  // Where the player goes from here: the level's own selection scene, else home.
  std::string back = levels::selectionScene(levels::modeOf(level));
  // Covers both a level with no selection scene and one whose scene the engine does not know.
  if (back.empty() || !engine().sceneInfo(back)) back = "Home";
  bool canGoBack = engine().sceneInfo(back) != nullptr;

  ink::Scene& s = scene();
  ink::GameObject* canvasObject = s.createObject("Level Load Error");
  auto* canvas = canvasObject->addComponent<ink::UICanvas>();
  canvas->sortingOrder = 1000;  // over whatever the play scene shows
  notice_ = canvasObject;

  ink::GameObject* panel = s.createObject("Panel", canvasObject);
  ink::addRect(*panel, {0.5f, 0.5f}, {720, 320});
  auto* background = panel->addComponent<ink::Image>();
  background->color = ink::Color::rgba8(255, 250, 240);
  background->outlineColor = ink::Color::rgba8(90, 80, 110);
  background->outlineWidth = 3;

  ink::GameObject* message = s.createObject("Message", panel);
  ink::addRect(*message, {0.5f, 0.3f}, {660, 120});
  auto* text = message->addComponent<ink::Text>();
  text->text = "Level " + std::to_string(level) + " could not be loaded";
  text->fontSize = 40;
  text->wrap = true;

  // When even Home is unknown, the notice stays up with its message but no button.
  if (!canGoBack) return;
  ink::GameObject* buttonObject = s.createObject("Back", panel);
  ink::addRect(*buttonObject, {0.5f, 0.75f}, {360, 84});
  auto* face = buttonObject->addComponent<ink::Image>();
  face->color = ink::Color::rgba8(120, 196, 160);
  auto* button = buttonObject->addComponent<ink::Button>();
  ink::Engine* e = &engine();
  // The click comes long after this function has returned, so the scene name is captured by copy;
  // a reference to the local string would dangle.
  button->addClickListener([e, back] { e->loadScene(back); });
  ink::GameObject* label = s.createObject("Label", buttonObject);
  auto* labelText = label->addComponent<ink::Text>();
  labelText->text = back == "Home" ? "Home" : "Back to levels";
  labelText->fontSize = 34;
}

INK_COMPONENT(LoadLevel, "LoadLevel") {}

}  // namespace inkfall
