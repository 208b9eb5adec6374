// The frame loop's promises: wake before start, start in the frame after creation, updates
// only for enabled components on active objects, destruction at the end of the frame.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/harness.h"

namespace ink {
namespace {

// Where probes write their events. It is null outside a Lifecycle test, and Probe::log then drops
// the event.
std::vector<std::string>* gEvents = nullptr;

struct Probe : Component {
  explicit Probe(std::string l = "probe") : label(std::move(l)) {}
  std::string label;
  std::vector<uint64_t> updateFrames;
  // Frames count from 1 in these tests, so 0 means start() has not run.
  uint64_t startFrame = 0;
  void log(const std::string& what) {
    if (gEvents) gEvents->push_back(label + ":" + what);
  }
  void awake() override { log("awake"); }
  void start() override {
    startFrame = engine().time().frame;
    log("start");
  }
  // Frame numbers are kept instead of a count, so a test can tell exactly which frames were
  // skipped.
  void update() override { updateFrames.push_back(engine().time().frame); }
  void onEnable() override { log("enable"); }
  void onDisable() override { log("disable"); }
  void onDestroy() override { log("destroy"); }
};

// Makes a child with a probe during its own update in a chosen frame.
struct Spawner : Component {
  uint64_t spawnInFrame = 3;
  Probe* spawned = nullptr;
  void update() override {
    if (engine().time().frame == spawnInFrame) {
      // The new object becomes a child of the spawner's own object, made while the frame's updates
      // are under way.
      GameObject* o = scene().createObject("Spawned", &gameObject());
      spawned = o->addComponent<Probe>("spawned");
    }
  }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gEvents = &events; }
  // Runs before the fixture's members are destroyed, so probes torn down along with the harness no
  // longer write to the list.
  void TearDown() override { gEvents = nullptr; }
  std::vector<std::string> events;
  testing::Harness h{false};
};

TEST_F(Lifecycle, EveryWakeComesBeforeAnyStart) {
  auto* a = h.scene().createObject("A")->addComponent<Probe>("a");
  h.scene().createObject("B")->addComponent<Probe>("b");
  h.run(2);
  // Each awake is followed at once by its own enable, in order of creation. Both pairs come before
  // "a:start", so a start() may rely on the other component being awake.
  std::vector<std::string> expected = {"a:awake", "a:enable", "b:awake", "b:enable", "a:start", "b:start"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(a->startFrame, 1u);
  // The first update falls in the same frame as start(), not one later.
  EXPECT_EQ(a->updateFrames, (std::vector<uint64_t>{1, 2}));
}

TEST_F(Lifecycle, ComponentMadeInFrameNStartsInFrameNPlusOne) {
  auto* s = h.scene().createObject("Spawner")->addComponent<Spawner>();
  s->spawnInFrame = 3;
  h.run(3);
  ASSERT_NE(s->spawned, nullptr);
  EXPECT_EQ(s->spawned->startFrame, 0u) << "must not start in the frame that made it";
  EXPECT_TRUE(s->spawned->updateFrames.empty());
  h.run(2);
  EXPECT_EQ(s->spawned->startFrame, 4u);
  // Made in frame 3, started in frame 4, and updated from that same frame on.
  EXPECT_EQ(s->spawned->updateFrames, (std::vector<uint64_t>{4, 5}));
}

TEST_F(Lifecycle, DisabledAndHiddenComponentsDoNotUpdate) {
  GameObject* parent = h.scene().createObject("Parent");
  auto* p = h.scene().createObject("Child", parent)->addComponent<Probe>();
  h.run(1);
  // Frame 1 updates the probe, frame 2 finds it disabled, frame 3 finds it enabled under a hidden
  // parent, and frame 4 finds both on again. That leaves updates in frames 1 and 4.
  p->setEnabled(false);
  h.run(1);
  p->setEnabled(true);
  // No frame runs between enabling the probe and hiding its parent, yet both events are counted
  // below: they must not cancel out into one net change.
  parent->setActive(false);
  h.run(1);
  EXPECT_FALSE(p->gameObject().activeInHierarchy());
  parent->setActive(true);
  h.run(1);
  EXPECT_EQ(p->updateFrames, (std::vector<uint64_t>{1, 4}));
  // enable (made), disable (switched off), enable, disable (parent hidden), enable
  EXPECT_EQ(std::count(events.begin(), events.end(), "probe:enable"), 3);
  EXPECT_EQ(std::count(events.begin(), events.end(), "probe:disable"), 2);
}

TEST_F(Lifecycle, ObjectMadeHiddenWakesWhenFirstShown) {
  GameObject* panel = h.scene().createObject("Panel");
  // Hidden before the component is added, as a visible object would let the probe wake.
  panel->setActive(false);
  auto* p = panel->addComponent<Probe>();
  h.run(3);
  EXPECT_TRUE(events.empty());
  panel->setActive(true);
  h.run(1);  // wakes at the start of this frame, starts in the next
  EXPECT_EQ(events, (std::vector<std::string>{"probe:awake", "probe:enable"}));
  h.run(1);
  // Three hidden frames, the wake in frame 4, then the start in frame 5.
  EXPECT_EQ(p->startFrame, 5u);
}

TEST_F(Lifecycle, DestroyedObjectsGoAtTheEndOfTheFrameAndAreFoundByNoSearch) {
  GameObject* box = h.scene().createObject("Box");
  box->tag = "BoxCheck";
  auto* probe = box->addComponent<Probe>();
  GameObject* child = h.scene().createObject("Lid", box);
  // After the destroying frame the raw pointers dangle, so only the handles may be asked about
  // these objects.
  Handle<GameObject> boxHandle(box), childHandle(child);
  Handle<Probe> probeHandle(probe);
  h.run(1);

  // Destroying the box takes its child and its components with it, which is why three handles are
  // checked below.
  h.scene().destroy(box);
  EXPECT_TRUE(boxHandle.alive()) << "destruction is deferred to the end of the frame";
  h.run(1);
  EXPECT_FALSE(boxHandle.alive());
  EXPECT_FALSE(childHandle.alive());
  EXPECT_FALSE(probeHandle.alive());
  EXPECT_EQ(h.scene().find("Box"), nullptr);
  EXPECT_TRUE(h.scene().findWithTag("BoxCheck").empty());
  EXPECT_TRUE(h.scene().findComponents<Probe>().empty());
  EXPECT_EQ(std::count(events.begin(), events.end(), "probe:destroy"), 1);
}

TEST_F(Lifecycle, DestroyingAComponentKeepsItsObject) {
  GameObject* o = h.scene().createObject("O");
  auto* p = o->addComponent<Probe>();
  Handle<Probe> handle(p);
  h.run(1);
  // Only the component is named here, so the pointer o stays valid and can still be used after the
  // frame.
  h.scene().destroy(p);
  h.run(1);
  EXPECT_FALSE(handle.alive());
  EXPECT_EQ(o->getComponent<Probe>(), nullptr);
  EXPECT_EQ(h.scene().find("O"), o);
}

TEST_F(Lifecycle, FindSeesActiveObjectsOnly) {
  GameObject* root = h.scene().createObject("Level");
  GameObject* ui = h.scene().createObject("MainUI", root);
  GameObject* hint = h.scene().createObject("Hint", ui);
  hint->tag = "Hint";
  EXPECT_EQ(h.scene().find("Hint"), hint);
  EXPECT_EQ(h.scene().find("Level/MainUI/Hint"), hint);
  // Only the middle object is switched off. The hint's own flag is untouched, but searches go by
  // the whole chain of parents, so it disappears from them too.
  ui->setActive(false);
  EXPECT_EQ(h.scene().find("Hint"), nullptr);
  EXPECT_EQ(h.scene().find("Level/MainUI/Hint"), nullptr);
  EXPECT_TRUE(h.scene().findWithTag("Hint").empty());
  // Child lookups on a known object still see hidden children.
  EXPECT_EQ(root->findChild("MainUI/Hint"), hint);
  EXPECT_EQ(root->child(0), ui);
  // An index past the last child gives null.
  EXPECT_EQ(root->child(1), nullptr);
}

TEST_F(Lifecycle, FindComponentsSkipsHiddenObjects) {
  auto* a = h.scene().createObject("A")->addComponent<Probe>();
  auto* b = h.scene().createObject("B")->addComponent<Probe>();
  // The component itself stays enabled; its hidden object alone keeps it out of the result.
  b->gameObject().setActive(false);
  auto found = h.scene().findComponents<Probe>();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], a);
}

TEST_F(Lifecycle, TransformsComposeThroughParents) {
  GameObject* parent = h.scene().createObject("P");
  parent->transform().setLocalPosition({2, 1, 0});
  parent->transform().setLocalRotation(90);
  GameObject* child = h.scene().createObject("C", parent);
  child->transform().setLocalPosition({1, 0, 0});
  // The parent's quarter turn takes the child's offset (1, 0) to (0, 1). Adding the parent's
  // position (2, 1) gives (2, 2).
  Vec3 w = child->transform().position();
  EXPECT_NEAR(w.x, 2, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  // setPosition takes world coordinates, so the parent's transform has to be undone: the local
  // position that lands on the world origin here is (-1, 2).
  child->transform().setPosition(Vec2{0, 0});
  EXPECT_NEAR(child->transform().position().x, 0, 1e-5);
  EXPECT_NEAR(child->transform().position().y, 0, 1e-5);
  // The child is not touched between the two readings, so a rise can only come from the parent's
  // move.
  uint64_t v = child->transform().hierarchyVersion();
  parent->transform().setLocalPosition({3, 1, 0});
  EXPECT_GT(child->transform().hierarchyVersion(), v) << "a moved parent moves the child";
}

}  // namespace
}  // namespace ink

namespace ink {
namespace {

struct StepCounter : SceneSystem {
  explicit StepCounter(Scene&) {}
  int steps = 0;
  void fixedStep(float) override { ++steps; }
};

// At 60 frames a second every frame runs exactly one physics step; at 30, two; a long stall
// runs at most four and does not try to catch up later.
TEST(FrameLoop, PhysicsStepsPerFrame) {
  struct Case {
    double frameTime;
    int frames;
    int expectedSteps;
  };
  // A 0.5 s frame is worth 30 steps but is cut to 4, so two of them give 8. At 1/120 s a step
  // falls due every second frame, so 120 frames give 60.
  const Case cases[] = {{1.0 / 60, 60, 60}, {1.0 / 30, 30, 60}, {0.5, 2, 8}, {1.0 / 120, 120, 60}};
  for (const Case& c : cases) {
    // A new harness for each case, so that no leftover time or step count carries over from the
    // previous one.
    testing::Harness h(false);
    // Fetched before the first tick, so that the counter is in the scene for every step.
    auto& counter = h.scene().system<StepCounter>();
    for (int i = 0; i < c.frames; ++i) h.engine().tick(c.frameTime);
    EXPECT_EQ(counter.steps, c.expectedSteps) << "frame time " << c.frameTime;
  }
}

}  // namespace
}  // namespace ink
