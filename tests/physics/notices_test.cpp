// Contact and trigger notices: who hears them, with which tag, how often, and when bodies are
// switched, disabled or destroyed while touching.
#include "physics_support.h"

namespace ink::physics_test {
namespace {

class Notices : public PhysicsTest {
 public:
  // A trigger zone with a ground inside it and a box tagged "BoxCheck" resting on the ground.
  void SetUp() override {
    groundBox(scene(), "Ground", {0, -0.5f}, {10, 1});
    zone = scene().createObject("Target");
    zone->transform().setPosition(Vec2{0, 0.5f});
    auto* zc = zone->addComponent<BoxCollider2D>();
    zc->setSize({2, 1});
    zc->setTrigger(true);
    zoneRec = zone->addComponent<Recorder>();
    box = scene().createObject("Box");
    box->tag = "BoxCheck";
    box->transform().setPosition(Vec2{0, 0.25f});
    boxRb = box->addComponent<Rigidbody2D>();
    box->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
    boxRec = box->addComponent<Recorder>();
    e.run(5);
  }
  GameObject* zone = nullptr;
  GameObject* box = nullptr;
  Rigidbody2D* boxRb = nullptr;
  Recorder* zoneRec = nullptr;
  Recorder* boxRec = nullptr;
};

TEST_F(Notices, TriggerEnterCarriesTheOtherTagOnBothSides) {
  EXPECT_EQ(zoneRec->events, (std::vector<std::string>{"trigger-enter Box BoxCheck"}));
  ASSERT_EQ(boxRec->count("trigger-enter"), 1u);
  EXPECT_EQ(boxRec->count("trigger-enter Target Untagged"), 1u);
  EXPECT_EQ(boxRec->count("collision-enter Ground"), 1u);
  EXPECT_EQ(zoneRec->count("collision"), 0u) << "a trigger pair gives trigger notices only";
}

TEST_F(Notices, LeavingTheZoneGivesOneExit) {
  boxRb->setVelocity({20, 0});
  e.run(30);
  EXPECT_EQ(zoneRec->events,
            (std::vector<std::string>{"trigger-enter Box BoxCheck", "trigger-exit Box BoxCheck"}));
}

TEST_F(Notices, ABodySwitchedOffInsideGivesItsExits) {
  struct Case {
    const char* what;
    std::function<void(Notices&)> act;
    bool boxHears;  // the box's own components still get their exits
  };
  std::vector<Case> cases = {
      {"made static", [](Notices& t) { t.boxRb->setBodyType(BodyType::Static); }, true},
      {"simulation off", [](Notices& t) { t.boxRb->setSimulated(false); }, true},
      {"body component disabled", [](Notices& t) { t.boxRb->setEnabled(false); }, true},
      {"object hidden", [](Notices& t) { t.box->setActive(false); }, true},
      {"collider disabled",
       [](Notices& t) { t.box->getComponent<BoxCollider2D>()->setEnabled(false); }, true},
      {"object destroyed", [](Notices& t) { t.scene().destroy(t.box); }, false},
      {"collider destroyed",
       [](Notices& t) { t.scene().destroy(t.box->getComponent<BoxCollider2D>()); }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (i > 0) {
      e.openEmptyScene();
      SetUp();
    }
    zoneRec->events.clear();
    boxRec->events.clear();
    cases[i].act(*this);
    e.run(2);
    // A destroyed object is gone by the time its exit arrives: only its tag is left.
    std::string who = cases[i].boxHears ? "Box" : "<gone>";
    EXPECT_EQ(zoneRec->events, (std::vector<std::string>{"trigger-exit " + who + " BoxCheck"}));
    if (cases[i].boxHears) {
      EXPECT_EQ(boxRec->count("trigger-exit Target"), 1u);
      EXPECT_EQ(boxRec->count("collision-exit Ground"), 1u);
    }
    e.run(30);
    EXPECT_EQ(zoneRec->events.size(), 1u) << "no re-entry while switched off";
  }
}

TEST_F(Notices, ExitsOfAChangeMadeInUpdateArriveInTheSameFrame) {
  // As the drawing code freezes the level: every body static during a per-frame step.
  struct Freezer : Component {
    Rigidbody2D* target = nullptr;
    bool go = false;
    void update() override {
      if (go) target->setBodyType(BodyType::Static);
    }
  };
  auto* f = scene().createObject("Freezer")->addComponent<Freezer>();
  f->target = boxRb;
  e.run(1);
  zoneRec->events.clear();
  f->go = true;
  e.run(1);
  EXPECT_EQ(zoneRec->events, (std::vector<std::string>{"trigger-exit Box BoxCheck"}));
  f->go = false;
  boxRb->setBodyType(BodyType::Dynamic);
  e.run(2);
  EXPECT_EQ(zoneRec->events.back(), "trigger-enter Box BoxCheck") << "released: inside again";
}

// Frozen bodies (dynamic ones made static) lose their pairs with static and other frozen
// bodies, as static bodies would, and find them again after their release; a pair with a body
// still frozen begins when the other side is released.
TEST_F(Notices, FrozenBodiesEndTheirPairsAndBeginThemAgainAfterTheRelease) {
  // A lid on the box, inside the zone too.
  GameObject* lid = scene().createObject("Lid");
  lid->transform().setPosition(Vec2{0, 0.75f});
  auto* lidRb = lid->addComponent<Rigidbody2D>();
  lid->addComponent<BoxCollider2D>()->setSize({0.5f, 0.5f});
  auto* lidRec = lid->addComponent<Recorder>();
  e.run(60);
  for (Recorder* r : {zoneRec, boxRec, lidRec}) r->events.clear();

  boxRb->setBodyType(BodyType::Static);
  lidRb->setBodyType(BodyType::Static);
  e.run(1);
  using V = std::vector<std::string>;
  EXPECT_EQ(zoneRec->events, (V{"trigger-exit Box BoxCheck", "trigger-exit Lid Untagged"}));
  EXPECT_EQ(boxRec->count("trigger-exit Target"), 1u);
  EXPECT_EQ(boxRec->count("collision-exit Ground"), 1u);
  EXPECT_EQ(boxRec->count("collision-exit Lid"), 1u);
  EXPECT_EQ(lidRec->count("collision-exit Box BoxCheck"), 1u);
  EXPECT_EQ(lidRec->count("trigger-exit Target"), 1u);
  e.run(30);
  EXPECT_EQ(boxRec->events.size(), 3u) << "nothing while frozen";
  EXPECT_EQ(lidRec->events.size(), 2u);

  for (Recorder* r : {zoneRec, boxRec, lidRec}) r->events.clear();
  lidRb->setBodyType(BodyType::Dynamic);
  e.run(2);
  EXPECT_EQ(lidRec->count("collision-enter Box BoxCheck"), 1u);
  EXPECT_EQ(lidRec->count("trigger-enter Target"), 1u);
  EXPECT_EQ(boxRec->events, (V{"collision-enter Lid Untagged"}));
  EXPECT_EQ(zoneRec->events, (V{"trigger-enter Lid Untagged"})) << "the box is still frozen";

  boxRb->setBodyType(BodyType::Dynamic);
  e.run(2);
  EXPECT_EQ(zoneRec->count("trigger-enter Box BoxCheck"), 1u);
  EXPECT_EQ(boxRec->count("collision-enter Ground"), 1u);
  EXPECT_EQ(boxRec->count("trigger-enter Target"), 1u);
  e.run(60);
  EXPECT_EQ(zoneRec->events.size(), 2u) << "settled as before: no more notices";
}

TEST_F(Notices, EnterIsCountedOncePerColliderPairWhateverItsFixtures) {
  // A stroke of many segments wholly inside a second zone: one enter for its edge collider.
  GameObject* z2 = scene().createObject("Zone2");
  z2->transform().setPosition(Vec2{20, 0});
  auto* zc = z2->addComponent<BoxCollider2D>();
  zc->setSize({6, 6});
  zc->setTrigger(true);
  auto* rec = z2->addComponent<Recorder>();
  std::vector<Vec2> zig;
  for (int i = 0; i < 40; ++i) zig.push_back({18 + i * 0.1f, (i % 2) * 0.4f});
  GameObject* s = stroke(scene(), "Zigzag", zig, 0.05f, 1);
  s->getComponent<Rigidbody2D>()->setGravityScale(0);
  ASSERT_GT(s->getComponent<EdgeCollider2D>()->fixtureCount(), 10);
  e.run(3);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"trigger-enter Zigzag Untagged"}));
  // Two colliders on one body are two pairs, as each collider is its own party.
  auto* c = s->addComponent<CircleCollider2D>();
  c->setRadius(0.1f);
  c->setOffset({19, 0});
  e.run(3);
  EXPECT_EQ(rec->count("trigger-enter Zigzag"), 2u);
  // Leaving: one exit per pair.
  s->getComponent<Rigidbody2D>()->setPosition({100, 0});
  e.run(3);
  EXPECT_EQ(rec->count("trigger-exit Zigzag"), 2u);
}

TEST_F(Notices, ContactNoticesReachABodysObjectFromChildColliders) {
  GameObject* car = scene().createObject("Car");
  car->transform().setPosition(Vec2{4, 2});
  car->addComponent<Rigidbody2D>();
  auto* carRec = car->addComponent<Recorder>();
  GameObject* wheel = scene().createObject("Wheel", car);
  wheel->transform().setLocalPosition({0, -0.5f});
  wheel->addComponent<CircleCollider2D>()->setRadius(0.3f);
  auto* wheelRec = wheel->addComponent<Recorder>();
  e.run(120);
  EXPECT_EQ(wheelRec->count("collision-enter Ground"), 1u);
  EXPECT_EQ(carRec->count("collision-enter Ground"), 1u);
  ASSERT_FALSE(wheelRec->last.empty());
  const Collision& c = wheelRec->last.front();
  EXPECT_NEAR(c.point.x, 4, 0.05f) << "where the wheel meets the ground";
  EXPECT_NEAR(c.point.y, 0, 0.05f);
  EXPECT_EQ(c.ownCollider, wheel->getComponent<CircleCollider2D>());
  EXPECT_EQ(c.collider, scene().find("Ground")->getComponent<BoxCollider2D>());
}

TEST_F(Notices, HandlersMayChangeTheWorld) {
  // Box2D aborts on a world change inside its callbacks: notices come after the step.
  struct Wrecker : Component {
    void onTriggerEnter(const Collision& c) override {
      if (!c.gameObject) return;
      c.gameObject->getComponent<Rigidbody2D>()->setBodyType(BodyType::Static);
      auto* extra = c.gameObject->addComponent<CircleCollider2D>();
      extra->setRadius(0.2f);
      c.gameObject->scene()->destroy(c.gameObject);
    }
  };
  zone->addComponent<Wrecker>();
  GameObject* b = ball(scene(), "Visitor", {0.5f, 3}, 0.1f);
  b->tag = "BoxCheck";
  e.run(60);
  EXPECT_EQ(scene().find("Visitor"), nullptr);
  EXPECT_EQ(zoneRec->count("trigger-enter Visitor BoxCheck"), 1u);
  EXPECT_EQ(zoneRec->count("trigger-exit"), 1u) << "its removal still ends the pair";
}

TEST_F(Notices, DestroyedPartiesComeAsNullWithTheirTag) {
  zoneRec->last.clear();
  struct Keeper : Component {
    std::vector<Collision> seen;
    void onTriggerExit(const Collision& c) override { seen.push_back(c); }
  };
  auto* k = zone->addComponent<Keeper>();
  scene().destroy(box);
  e.run(2);
  ASSERT_EQ(k->seen.size(), 1u);
  EXPECT_EQ(k->seen[0].tag, "BoxCheck");
  EXPECT_EQ(k->seen[0].collider, nullptr);
  EXPECT_EQ(k->seen[0].gameObject, nullptr);
  EXPECT_NE(k->seen[0].ownCollider, nullptr);
}

TEST_F(Notices, ATriggerTurnedSolidChangesTheKindOfItsPair) {
  auto* zc = zone->getComponent<BoxCollider2D>();
  zoneRec->events.clear();
  zc->setTrigger(false);
  e.run(2);
  ASSERT_GE(zoneRec->events.size(), 2u);
  EXPECT_EQ(zoneRec->events[0], "trigger-exit Box BoxCheck");
  EXPECT_EQ(zoneRec->events[1], "collision-enter Box BoxCheck");
}

TEST_F(Notices, ResizingWhileTouchingDoesNotRepeatTheEnter) {
  zoneRec->events.clear();
  zone->getComponent<BoxCollider2D>()->setSize({3, 1});
  e.run(3);
  EXPECT_TRUE(zoneRec->events.empty());
  zone->getComponent<BoxCollider2D>()->setSize({0.1f, 0.1f});
  zone->transform().setPosition(Vec2{4, 4});
  e.run(3);
  EXPECT_EQ(zoneRec->events, (std::vector<std::string>{"trigger-exit Box BoxCheck"}));
}

TEST_F(Notices, TearingTheSceneDownWhileTouchingIsQuiet) {
  auto* j = box->addComponent<TargetJoint2D>();
  j->setTarget({0, 3});
  e.run(3);
  e.openEmptyScene();  // objects, then the world, with contacts and a joint alive
  e.run(3);
  SUCCEED();
}

}  // namespace
}  // namespace ink::physics_test
