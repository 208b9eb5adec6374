// Scene switches: by name in the background (end of the next frame), by build index (end of
// this frame), and objects that survive loads.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "support/harness.h"

namespace ink {
namespace {

// A singleton that survives scene loads; a second copy removes itself when it wakes.
struct Bridge : Component {
  static Bridge* instance;
  void awake() override {
    // A second copy returns here before the dontDestroyOnLoad call, so it is never marked to
    // survive and `instance` keeps pointing at the first.
    if (instance && instance != this) {
      scene().destroy(&gameObject());
      return;
    }
    instance = this;
    engine().dontDestroyOnLoad(&gameObject());
  }
  void onDestroy() override {
    // The check matters when a second copy is destroyed: without it, that copy would clear the
    // pointer to the survivor.
    if (instance == this) instance = nullptr;
  }
  int updates = 0;
  void update() override { ++updates; }
};
Bridge* Bridge::instance = nullptr;

class Scenes : public ::testing::Test {
 protected:
  Scenes() {
    // The number is the build index, not the position: "Home" is listed last but has index 1.
    h.engine().setSceneTable({{"Start", 0, ""}, {"Play", 2, ""}, {"Home", 1, ""}});
    h.engine().openScene(*h.engine().sceneInfo(0));
  }
  // The static pointer outlives each test; left set, it would make the next test's first Bridge
  // destroy itself.
  ~Scenes() override { Bridge::instance = nullptr; }
  testing::Harness h{false};
};

TEST_F(Scenes, ByNameTakesEffectAtTheEndOfTheNextFrame) {
  struct Loader : Component {
    void update() override {
      if (engine().time().frame == 2) EXPECT_TRUE(engine().loadScene("Home"));
    }
  };
  h.scene().createObject("Loader")->addComponent<Loader>();
  // The request is made in frame 2, the last one run here, so the load is still pending; frame 3
  // completes it.
  h.run(2);
  EXPECT_TRUE(h.engine().sceneLoading());
  EXPECT_EQ(h.engine().activeBuildIndex(), 0) << "still loading at the end of the calling frame";
  h.run(1);
  EXPECT_EQ(h.engine().activeBuildIndex(), 1);
  EXPECT_EQ(h.engine().scene().name(), "Home");
  EXPECT_FALSE(h.engine().sceneLoading());
}

TEST_F(Scenes, ByIndexTakesEffectAtTheEndOfThisFrame) {
  struct Loader : Component {
    void update() override {
      if (engine().time().frame == 2) engine().loadScene(2);
    }
  };
  GameObject* o = h.scene().createObject("Loader");
  o->addComponent<Loader>();
  // The raw pointer can't be asked whether its object still exists once the scene is gone; the
  // handle can.
  Handle<GameObject> handle(o);
  h.run(2);
  EXPECT_EQ(h.engine().activeBuildIndex(), 2);
  EXPECT_FALSE(handle.alive()) << "the old scene's objects are gone";
}

TEST_F(Scenes, UnknownScenesAreRefusedWithALogLine) {
  LogCapture log;
  EXPECT_FALSE(h.engine().loadScene("Nowhere"));
  EXPECT_FALSE(h.engine().loadScene(99));
  EXPECT_TRUE(log.contains("Nowhere"));
  EXPECT_TRUE(log.contains("99"));
  // Three frames outlast both kinds of load, so a request wrongly accepted would show as a changed
  // index.
  h.run(3);
  EXPECT_EQ(h.engine().activeBuildIndex(), 0);
}

TEST_F(Scenes, SurvivingSingletonKeepsOneCopy) {
  h.scene().createObject("Bridge")->addComponent<Bridge>();
  Bridge* first = Bridge::instance;
  ASSERT_NE(first, nullptr);
  h.engine().loadScene(2);
  h.run(1);
  // The start scene is opened again: its own copy wakes, sees the instance and goes.
  h.engine().loadScene(0);
  h.run(1);
  h.scene().createObject("Bridge")->addComponent<Bridge>();
  h.run(2);
  EXPECT_EQ(Bridge::instance, first);
  EXPECT_EQ(h.scene().findComponents<Bridge>().size(), 1u);
  EXPECT_EQ(&first->gameObject(), h.scene().find("Bridge")) << "found from any scene";
  // Four frames have run. A copy that stopped at the second load would have two updates at most.
  EXPECT_GT(first->updates, 2) << "a surviving object keeps running";
}

TEST_F(Scenes, TimedStepsOfSurvivingObjectsContinueAcrossLoads) {
  GameObject* o = h.scene().createObject("Keeper");
  auto* b = o->addComponent<Bridge>();
  bool ran = false;
  // At 60 frames a second 0.1 s is six frames, while the load happens at the end of the first, so
  // the step falls due in the new scene.
  b->after(0.1, [&] { ran = true; });
  h.engine().loadScene(2);
  h.run(10);
  EXPECT_TRUE(ran);
}

TEST_F(Scenes, LaterComponentsOfASurvivingObjectRunOncePerFrame) {
  struct Counter : Component {
    int updates = 0;
    void update() override { ++updates; }
  };
  auto tree = std::make_unique<GameObject>("Bridge");
  tree->addComponent<Bridge>();  // moves its object to the surviving scene as it wakes
  auto* counter = tree->addComponent<Counter>();
  h.scene().adopt(std::move(tree));
  h.run(5);
  EXPECT_EQ(counter->updates, 5) << "one update a frame, from frame 1";
  h.engine().loadScene(2);
  h.run(3);
  // The load ends the first of these three frames; 5 + 3 = 8 means no update was lost or doubled
  // by it.
  EXPECT_EQ(counter->updates, 8);
}

}  // namespace
}  // namespace ink
