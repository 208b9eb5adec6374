// Opening the game's own menu scenes headless and reading what a player would see on them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_controls.h"
#include "support/data_copy.h"
#include "support/harness.h"

namespace inkfall::testing {

class MenuTest : public ::testing::Test {
 protected:
  // Opens a scene of the game's scene table by name and runs its first frames.
  void open(const std::string& name, int frames = 2) {
    const ink::SceneInfo* info = h.engine().sceneInfo(name);
    ASSERT_NE(info, nullptr) << name;
    std::string error;
    ASSERT_TRUE(h.engine().openScene(*info, &error)) << name << ": " << error;
    h.run(frames);
  }
  ink::GameObject* object(const std::string& path) {
    ink::GameObject* o = findAny(path);
    EXPECT_NE(o, nullptr) << "no object " << path;
    return o;
  }
  // Finds inactive objects too (the scene's find sees active ones only).
  ink::GameObject* findAny(const std::string& path) {
    size_t slash = path.find('/');
    std::string top = path.substr(0, slash);
    for (auto& root : h.scene().roots()) {
      if (root->name != top) continue;
      if (slash == std::string::npos) return root.get();
      if (ink::GameObject* o = root->findChild(path.substr(slash + 1))) return o;
    }
    return nullptr;
  }
  template <class T>
  T* component(const std::string& path) {
    ink::GameObject* o = object(path);
    T* c = o ? o->getComponent<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  bool shown(const std::string& path) {
    ink::GameObject* o = object(path);
    return o && o->activeInHierarchy();
  }
  // The object's own switch, whether or not its parents are shown.
  bool on(const std::string& path) {
    ink::GameObject* o = object(path);
    return o && o->activeSelf();
  }
  std::string label(const std::string& path) {
    ink::Text* t = component<ink::Text>(path);
    return t ? t->text : "";
  }
  void click(const std::string& path) {
    ink::Button* b = component<ink::Button>(path);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->usable()) << path << " cannot be pressed";
    b->click();
  }
  // Runs until the active scene is `name` (or the frames run out).
  bool runUntilScene(const std::string& name, int frames = 10) {
    return h.runUntil([&] { return h.scene().name() == name; }, frames);
  }

  // The game's data with every level present, as the finished game has them (levels without
  // a file are not offered: tests/menus/coming_soon_test.cpp).
  ink::testing::DataCopy data_{/*everyLevel=*/true};
  ink::testing::Harness h{true, data_.path()};
};

}  // namespace inkfall::testing
