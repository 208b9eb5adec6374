// The template reader: building objects from JSON, references, includes with overrides,
// prefabs, operation bindings, and the one-line messages for broken files.
#include "platform/core/templates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "test_components.h"

namespace ink::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The folder is found from the path of this source file, so the tests don't need a data path
// passed in. Its last part, "fixtures", is also what error messages and file() print in front of a
// resource path, as in "fixtures/Line/0.json". Renaming the folder would therefore break the
// expected texts below as well as the loads.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

Engine::Config fixtureConfig() {
  Engine::Config cfg;
  cfg.headless = true;
  cfg.resourceDir = kFixtures;
  return cfg;
}

// GoogleTest makes a new fixture object for each test, so scenes, cached templates and instances
// made through the engine don't carry over from one test to the next. The event list is reached
// through a free function instead of a member, which is why it needs clearing by hand.
class TemplatesTest : public ::testing::Test {
 protected:
  // Tests compare the whole event list with ElementsAre, so a leftover entry from an earlier test
  // would fail them. The engine member is already constructed when SetUp runs, so anything its
  // construction recorded is dropped too.
  void SetUp() override { events().clear(); }

  // Builds the active scene from JSON text, keeping the order of the text.
  void buildScene(const std::string& text) {
    // Parsing and building are separate steps that share one error string, and the template handle
    // must be non-empty before it is dereferenced. A fatal assertion leaves just this helper, not
    // the calling test, so the caller goes on to its next line even after a failed build.
    std::string err;
    Prefab t = templates().parseText(text, "test.json", &err);
    ASSERT_TRUE(t) << err;
    ASSERT_TRUE(templates().buildScene(*t, engine.scene(), &err)) << err;
  }
  // Returns the message of a text that must fail to parse. Nothing is built here, so what the
  // callers compare are faults found by parseText alone, such as wrong types, unknown names and
  // malformed paths. EXPECT is used because a fatal assertion can't appear in a function that
  // returns a value.
  std::string errorOf(const std::string& text) {
    std::string err;
    EXPECT_FALSE(templates().parseText(text, "test.json", &err));
    return err;
  }
  Templates& templates() { return engine.templates(); }

  // The configuration has to be in place at construction, since the templates used by the tests
  // come from the engine itself and take their resource folder from it.
  Engine engine{fixtureConfig()};
};

// ------------------------------------------------------------------ objects and fields

TEST_F(TemplatesTest, BuildsObjectsWithNamesTagsLayersTransformsAndChildrenInOrder) {
  // The input mixes full and partial forms on purpose: two-number and three-number positions, a
  // two-number scale and a single-number scale, and an object with nothing but a name. The checks
  // below then show both what was read and what a missing value becomes.
  buildScene(R"({"objects": [
    {"name": "Box", "tag": "BoxCheck", "layer": 9, "position": [1.5, -2], "rotation": 30,
     "scale": [2, 3], "children": [
        {"name": "First", "position": [0, 1, 4]},
        {"name": "Hidden", "active": false, "children": [{"name": "Inner"}]},
        {"name": "Last", "scale": 0.5}
     ]},
    {"name": "Second"}
  ]})");
  Scene& s = engine.scene();
  ASSERT_EQ(s.roots().size(), 2u);
  GameObject& box = *s.roots()[0];
  EXPECT_EQ(box.name, "Box");
  EXPECT_EQ(box.tag, "BoxCheck");
  EXPECT_EQ(box.layer(), 9);
  EXPECT_EQ(box.transform().localPosition().x, 1.5f);
  EXPECT_EQ(box.transform().localPosition().y, -2.f);
  EXPECT_EQ(box.transform().localRotation(), 30.f);
  EXPECT_EQ(box.transform().localScale().x, 2.f);
  EXPECT_EQ(box.transform().localScale().y, 3.f);
  // The file gives two scale numbers, [2, 3], so z keeps its neutral value of 1 and doesn't become
  // 0.
  EXPECT_EQ(box.transform().localScale().z, 1.f);
  ASSERT_EQ(box.childCount(), 3u);
  EXPECT_EQ(box.child(0)->name, "First");
  EXPECT_EQ(box.child(0)->transform().localPosition().z, 4.f);
  EXPECT_EQ(box.child(1)->name, "Hidden");
  EXPECT_EQ(box.child(2)->name, "Last");
  // A single number is a uniform scale: "scale": 0.5 has to reach both x and y.
  EXPECT_EQ(box.child(2)->transform().localScale().x, 0.5f);
  EXPECT_EQ(box.child(2)->transform().localScale().y, 0.5f);
  EXPECT_FALSE(box.child(1)->activeSelf());
  // An object's own flag and its effective state are separate. "Inner" was not switched off
  // itself, so activeSelf stays true, but its parent "Hidden" is off, so activeInHierarchy is
  // false.
  EXPECT_FALSE(box.child(1)->child(0)->activeInHierarchy());
  EXPECT_TRUE(box.child(1)->child(0)->activeSelf());
  EXPECT_TRUE(box.child(0)->activeInHierarchy());
  EXPECT_EQ(s.roots()[1]->name, "Second");
  // "Second" gives neither tag nor layer, so this line and the next fix the defaults: the tag
  // "Untagged" and layer 0.
  EXPECT_EQ(s.roots()[1]->tag, "Untagged");
  EXPECT_EQ(s.roots()[1]->layer(), 0);
  // Find sees active objects only; the hidden branch is in the tree but not found.
  EXPECT_EQ(s.find("Box/First"), box.child(0));
  EXPECT_EQ(s.find("Box/Hidden/Inner"), nullptr);
}

TEST_F(TemplatesTest, SetsFieldsOfEveryKind) {
  buildScene(R"({"objects": [
    {"name": "Holder", "components": [
      {"type": "TestProbe", "count": 4, "speed": 2.5, "label": "pen", "values": [3, 1, 2],
       "offset": [0.5, -1], "anchor": [1, 2], "tint": "#ff000080", "enabled": false}
    ]}
  ]})");
  auto* p = engine.scene().roots()[0]->getComponent<TestProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, 4);
  EXPECT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "pen");
  EXPECT_THAT(p->values, ElementsAre(3, 1, 2));
  EXPECT_EQ(p->offset.x, 0.5f);
  EXPECT_EQ(p->offset.y, -1.f);
  EXPECT_EQ(p->anchor.y, 2.f);
  // The anchor was given as [1, 2]. A missing third number leaves z at 0, unlike a scale, where it
  // stays 1.
  EXPECT_EQ(p->anchor.z, 0.f);
  EXPECT_EQ(p->tint.r, 1.f);
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  // The comparison allows a small error because that quotient has no exact float value, while the
  // red channel, 255 / 255, is exactly 1.
  EXPECT_NEAR(p->tint.a, 128 / 255.f, 1e-6);
  EXPECT_FALSE(p->enabled());
}

TEST_F(TemplatesTest, KeepsComponentOrderAndFieldOrderOfTheFile) {
  // A component may be a bare type name or an object with a "type" key, and both forms can stand
  // in one list. The keys "second" and "first" are deliberately out of alphabetical order: a
  // reader that sorted object keys would apply them as first, second and fail the trace check at
  // the end.
  buildScene(R"({"objects": [{"name": "A", "components": [
    "TestMarker",
    {"type": "TestProbe", "second": 0, "first": 0},
    {"type": "TestMarker", "id": 2}
  ]}]})");
  GameObject& a = *engine.scene().roots()[0];
  ASSERT_EQ(a.components().size(), 3u);
  EXPECT_EQ(a.components()[0]->typeName(), "TestMarker");
  EXPECT_EQ(a.components()[1]->typeName(), "TestProbe");
  // The cast is unchecked, so it relies on position 2 really holding the second TestMarker. The
  // size check and the type names above establish the order first.
  EXPECT_EQ(static_cast<TestMarker*>(a.components()[2].get())->id, 2);
  EXPECT_THAT(a.getComponent<TestProbe>()->trace, ElementsAre("second", "first"));
}

TEST_F(TemplatesTest, CommentsAreAllowed) {
  // Standard JSON has no comments, so the reader has to accept them explicitly. Both the line form
  // and the block form are tried, one before the document and one inside a list.
  buildScene(R"(// a scene
    {"objects": [ /* one */ {"name": "A"}]})");
  EXPECT_EQ(engine.scene().roots()[0]->name, "A");
}

// ------------------------------------------------------------------ references

TEST_F(TemplatesTest, ReferencesAreResolvedBeforeAwake) {
  // "User" comes before "Draw Line" in the file and refers forward to it, so its paths can't be
  // resolved while objects are being created one by one. The build has to create the objects, then
  // resolve the references, then wake the components. A slash separates the steps of a path, and a
  // space is simply part of a name.
  buildScene(R"({"objects": [
    {"name": "User", "components": [
      {"type": "TestProbe", "target": "Draw Line/Pen", "marker": "Draw Line/Pen",
       "targets": ["Draw Line", "User"], "watched": "Draw Line/Pen"}
    ]},
    {"name": "Draw Line", "children": [{"name": "Pen", "components": [{"type": "TestMarker", "id": 5}]}]}
  ]})");
  auto* p = engine.scene().find("User")->getComponent<TestProbe>();
  GameObject* pen = engine.scene().find("Draw Line/Pen");
  ASSERT_NE(pen, nullptr);
  EXPECT_TRUE(p->awoke);
  EXPECT_EQ(p->targetAtAwake, "Pen");  // a later root, seen at wake time
  // The same path, "Draw Line/Pen", serves an object field and a component field. For the
  // component field the object is found first and then its TestMarker is taken, here the one with
  // id 5.
  EXPECT_EQ(p->markerIdAtAwake, 5);
  EXPECT_EQ(p->target.get(), pen);
  EXPECT_EQ(p->marker.get(), pen->getComponent<TestMarker>());
  ASSERT_EQ(p->targets.size(), 2u);
  EXPECT_EQ(p->targets[0]->name, "Draw Line");
  EXPECT_EQ(p->targets[1]->name, "User");
  // A setter taking a reference runs once the reference is known.
  EXPECT_EQ(p->watchedSeenBySetter, "Pen");
  EXPECT_EQ(p->watched.get(), pen->getComponent<TestMarker>());
}

TEST_F(TemplatesTest, ReferencePathsStartAtTheTemplateRoot) {
  // In a template with a root, paths are relative to that root and leave out its name, "007". Both
  // "" and "." mean the root itself, and "./MainUI/Panel" is read like "MainUI/Panel". In a scene,
  // paths begin with the name of a root object, and "" is an error because there is no single
  // root.
  Prefab t = templates().parseText(R"({"root": {"name": "007", "components": [
      {"type": "TestProbe", "target": "", "targets": [".", "MainUI", "./MainUI/Panel"]}],
    "children": [{"name": "MainUI", "children": [{"name": "Panel", "active": false}]}]}})",
                                   "level.json");
  ASSERT_TRUE(t);
  GameObject* root = templates().instantiate(*t, engine.scene());
  ASSERT_NE(root, nullptr);
  auto* p = root->getComponent<TestProbe>();
  EXPECT_EQ(p->target.get(), root);
  ASSERT_EQ(p->targets.size(), 3u);
  EXPECT_EQ(p->targets[0].get(), root);
  EXPECT_EQ(p->targets[1]->name, "MainUI");
  EXPECT_EQ(p->targets[2]->name, "Panel");  // inactive objects can be referred to
}

TEST_F(TemplatesTest, NullClearsAReference) {
  // Null is a valid value that leaves the handle empty. It differs from a path that matches no
  // object, which makes the load fail, as the dangling_reference case further down shows.
  buildScene(
      R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "target": null}]}]})");
  EXPECT_FALSE(engine.scene().roots()[0]->getComponent<TestProbe>()->target);
}

// ------------------------------------------------------------------ includes

TEST_F(TemplatesTest, IncludesASharedTemplateWithOverrides) {
  std::string err;
  Prefab level = templates().load("Level/001", &err);
  ASSERT_TRUE(level) << err;
  // The metadata belongs to the template, so it can be read before anything is instantiated.
  EXPECT_EQ(level->meta()["stars"], 3);
  GameObject* root = templates().instantiate(*level, engine.scene(), nullptr, &err);
  ASSERT_NE(root, nullptr) << err;
  EXPECT_EQ(root->name, "001");

  // The included shell is found under the name the level gives it. Paths inside the included
  // content are still those of the shell, so "MainUI" below is looked up from here.
  GameObject* shell = root->findChild("Shell of 001");
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->tag, "Shell");  // the "." override
  EXPECT_EQ(shell->transform().localPosition().x, 1.f);

  GameObject* ui = shell->findChild("MainUI");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->layer(), 5);  // kept from the shell
  auto* hud = ui->getComponent<TestHud>();
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->star1, 1);
  EXPECT_EQ(hud->star2, 2);
  // Overrides work field by field. The shell supplies 1, 2 and 3 for the three stars and the level
  // replaces just the last one, so star1 and star2 must survive. The plain copy loaded at the end
  // still shows 3.
  EXPECT_EQ(hud->star3, 5);  // overridden by the level
  // The shell's own reference starts at the shell's root; the level's at the level's root.
  ASSERT_TRUE(hud->drawer);
  // The handle points to a component, so the object that owns it is compared by address with the
  // one found by path. Looking it up from the shell makes sure it is the "Draw Line" of this
  // instance.
  EXPECT_EQ(&hud->drawer->gameObject(), shell->findChild("Draw Line"));
  ASSERT_TRUE(hud->goal);
  // This reference was written in the level's override, so "Box" is searched from the level's
  // root, although the component holding it sits inside the shell. Each reference has to remember
  // which document it came from.
  EXPECT_EQ(hud->goal.get(), root->findChild("Box"));

  EXPECT_FALSE(ui->findChild("Hint")->activeSelf());
  EXPECT_FALSE(ui->findChild("WinPanel")->activeSelf());
  // "Tip" was added by the level below an object of the shell. The plain shell loaded at the end
  // has no such child, so additions must go to a private copy of the included tree.
  EXPECT_NE(shell->findChild("Draw Line/Pen/Tip"), nullptr);
  auto* drawer = shell->findChild("Draw Line")->getComponent<TestProbe>();
  EXPECT_EQ(drawer->target.get(), shell->findChild("Draw Line/Pen"));

  // The shared template itself is unchanged by the level's overrides.
  Prefab plain = templates().load("Shared/Shell", &err);
  // The shell was already read once as an include, so this load may be served from the cache.
  // Overrides written into the cached tree would show up here as star3 equal to 5, a hidden "Hint"
  // or an extra "Tip".
  ASSERT_TRUE(plain) << err;
  GameObject* other = templates().instantiate(*plain, engine.scene());
  EXPECT_EQ(other->findChild("MainUI")->getComponent<TestHud>()->star3, 3);
  EXPECT_TRUE(other->findChild("MainUI/Hint")->activeSelf());
  EXPECT_EQ(other->findChild("Draw Line/Pen/Tip"), nullptr);
}

TEST_F(TemplatesTest, IncludeOverridesCanAddComponentsAndChildrenAndPickTheNthComponent) {
  std::string err;
  // Next to an include, "components" and "children" add to the included root, while the keys of
  // "override" are paths from that root to the object being changed. Inside an override,
  // "addComponents" appends and "components" changes existing ones. The same shell is included
  // twice with different changes, so the two copies must not affect each other.
  Prefab t = templates().parseText(R"({"root": {"name": "L", "children": [
    {"include": "Shared/Shell", "components": [{"type": "TestMarker", "id": 8}],
     "children": [{"name": "Extra"}],
     "override": {
       "Draw Line": {"addComponents": [{"type": "TestHud", "star1": 9}, {"type": "TestHud", "star1": 10}]},
       "MainUI/WinPanel": {"active": true, "name": "Win"}
     }},
    {"include": "Shared/Shell", "name": "Second",
     "override": {"Draw Line": {"addComponents": ["TestHud", "TestHud"],
                                "components": {"TestHud[1]": {"star2": 4}}}}}
  ]}})",
                                   "level.json", &err);
  ASSERT_TRUE(t) << err;
  GameObject* root = templates().instantiate(*t, engine.scene());
  GameObject* shell = root->child(0);
  EXPECT_EQ(shell->getComponent<TestMarker>()->id, 8);
  // Added children go after those that came with the include, so "Extra" has to be the last one.
  EXPECT_EQ(shell->child(shell->childCount() - 1)->name, "Extra");
  auto huds = shell->findChild("Draw Line")->getComponents<TestHud>();
  ASSERT_EQ(huds.size(), 2u);
  EXPECT_EQ(huds[0]->star1, 9);
  EXPECT_EQ(huds[1]->star1, 10);
  // The override finds the object by its old path, "MainUI/WinPanel", and then renames it. From
  // then on it is reached by the new name, "Win".
  EXPECT_TRUE(shell->findChild("MainUI/Win")->activeSelf());

  auto second = root->findChild("Second/Draw Line")->getComponents<TestHud>();
  // Both huds here come from "addComponents" in the same override that addresses "TestHud[1]", so
  // components must be added before the field changes are applied. The index counts from zero: [1]
  // is the second hud, which gets star2 = 4, and the first keeps 0.
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]->star2, 0);
  EXPECT_EQ(second[1]->star2, 4);
}

// ------------------------------------------------------------------ instances and steps

TEST_F(TemplatesTest, InstancesOfOneTemplateAreIndependent) {
  std::string err;
  Prefab shell = templates().load("Shared/Shell", &err);
  ASSERT_TRUE(shell) << err;
  GameObject* a = templates().instantiate(*shell, engine.scene());
  GameObject* b = templates().instantiate(*shell, engine.scene());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  // Changes one field and one name in the first copy. The second copy must still have star1 = 1
  // and still be reachable as "MainUI", which shows that neither values nor names are shared with
  // it or with the template.
  a->findChild("MainUI")->getComponent<TestHud>()->star1 = 42;
  a->findChild("MainUI")->name = "Renamed";
  EXPECT_EQ(b->findChild("MainUI")->getComponent<TestHud>()->star1, 1);
  // Each instance's references point into that instance.
  auto* drawA = a->findChild("Draw Line")->getComponent<TestProbe>();
  auto* drawB = b->findChild("Draw Line")->getComponent<TestProbe>();
  EXPECT_EQ(drawA->target.get(), a->findChild("Draw Line/Pen"));
  EXPECT_EQ(drawB->target.get(), b->findChild("Draw Line/Pen"));
  // The object was renamed above, yet its drawer still leads to the right component. A resolved
  // handle holds its target and doesn't search for a path again.
  EXPECT_EQ(a->findChild("Renamed")->getComponent<TestHud>()->drawer.get(), drawA);
}

TEST_F(TemplatesTest, InstancesWakeWhenAdoptedAndStartInTheNextFrame) {
  Prefab t = templates().parseText(
      R"({"root": {"name": "R", "components": [{"type": "TestMarker", "id": 1}],
      "children": [{"name": "C", "components": [{"type": "TestMarker", "id": 2}]},
                   {"name": "Off", "active": false, "components": [{"type": "TestMarker", "id": 3}]}]}})",
      "t.json");
  ASSERT_TRUE(t);
  // Frames are run first so that the instance joins an engine that is already going, as when
  // something is spawned during play, and not one that is about to run its first frame.
  engine.run(2);
  ASSERT_NE(templates().instantiate(*t, engine.scene()), nullptr);
  // No frame has passed since instantiate, so waking happens inside that call, with the parent
  // before the child. Marker 3 is missing because its object is inactive.
  EXPECT_THAT(events(), ElementsAre("awake marker 1", "awake marker 2"));
  engine.tick();
  EXPECT_THAT(events(),
              ElementsAre("awake marker 1", "awake marker 2", "start marker 1", "start marker 2"));
  // The inactive one wakes when it is first shown.
  engine.scene().roots()[0]->findChild("Off")->setActive(true);
  // Checking the last event after each frame shows that waking and starting fall in different
  // frames. If the start ran in this first frame, the last entry would already be "start marker
  // 3".
  engine.tick();
  EXPECT_EQ(events().back(), "awake marker 3");
  engine.tick();
  EXPECT_EQ(events().back(), "start marker 3");
}

TEST_F(TemplatesTest, EveryObjectOfASceneExistsBeforeAnyWakes) {
  buildScene(R"({"objects": [
    {"name": "Early", "components": [{"type": "TestMarker", "id": 1}]},
    {"name": "Late", "components": [{"type": "TestMarker", "id": 2}]}
  ]})");
  EXPECT_THAT(events(), ElementsAre("awake marker 1", "awake marker 2"));
  ASSERT_EQ(engine.scene().roots().size(), 2u);
}

TEST_F(TemplatesTest, InstantiatesAtAWorldPoseUnderAParent) {
  GameObject* parent = engine.scene().createObject("Parent");
  parent->transform().setLocalPosition({10, 0, 0});
  parent->transform().setLocalRotation(90);
  Prefab line = templates().load("Line/0");
  ASSERT_TRUE(line);
  // The pose is given in world space and has to be converted for the parent. The offset from the
  // parent is (10, 2) - (10, 0) = (0, 2). Undoing the parent's turn of 90 degrees makes it (2, 0),
  // which is the local position checked at the end. The comparisons allow a small error because
  // the conversion goes through sines and cosines.
  GameObject* o = templates().instantiate(*line, engine.scene(), Vec3{10, 2, 0}, 45, parent);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->parent(), parent);
  EXPECT_NEAR(o->transform().position().x, 10, 1e-5);
  EXPECT_NEAR(o->transform().position().y, 2, 1e-5);
  EXPECT_NEAR(o->transform().rotation(), 45, 1e-5);
  EXPECT_NEAR(o->transform().localPosition().x, 2, 1e-5);  // 2 up is +x in the turned parent
}

TEST_F(TemplatesTest, ASceneFileIsNotInstantiatedAndLeavesTheSceneAlone) {
  // Instantiating returns one root object, and a scene may have several or none, so the call is
  // refused. The refusal must come before any object is created, which the empty root list at the
  // end confirms.
  Prefab t = templates().parseText(R"({"objects": [{"name": "A"}]})", "scene.json");
  ASSERT_TRUE(t);
  std::string err;
  EXPECT_EQ(templates().instantiate(*t, engine.scene(), nullptr, &err), nullptr);
  EXPECT_THAT(err, HasSubstr("scene.json: a scene"));
  EXPECT_TRUE(engine.scene().roots().empty());
}

TEST_F(TemplatesTest, LoadsAreCachedUntilCleared) {
  Prefab a = templates().load("Line/0");
  Prefab b = templates().load("Line/0");
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  // The first handle is kept across the clearing and is still read below, so a handle must keep
  // its template usable after the cache has let go of it. Keeping it also means that the reloaded
  // template can't occupy the same address, which makes the inequality below meaningful.
  templates().clearCache();
  Prefab c = templates().load("Line/0");
  EXPECT_NE(a, c);
  // The two names serve different uses: file() is the label printed in messages, with the resource
  // folder's name and the extension, and resourcePath() is the string that was passed to load.
  EXPECT_EQ(a->file(), "fixtures/Line/0.json");
  EXPECT_EQ(a->resourcePath(), "Line/0");
}

// ------------------------------------------------------------------ prefabs and bindings

TEST_F(TemplatesTest, PrefabFieldsLoadOtherTemplates) {
  buildScene(
      R"({"objects": [{"name": "A", "components": [{"type": "TestProbe", "prefab": "Line/0"}]}]})");
  auto* p = engine.scene().roots()[0]->getComponent<TestProbe>();
  ASSERT_TRUE(p->prefab);
  // The field's path goes through the same cache as a direct load, so both give the same handle
  // and not merely equal content.
  EXPECT_EQ(p->prefab, templates().load("Line/0"));
  GameObject* line = templates().instantiate(*p->prefab, engine.scene());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->tag, "Line");
  EXPECT_EQ(line->getComponent<TestMarker>()->id, 100);
}

TEST_F(TemplatesTest, ATemplateMayNameItselfAsAPrefab) {
  std::string err;
  // The prefab field asks for a template that is still being read. The loader must hand out the
  // unfinished handle instead of starting the load again, which would not end. An include of
  // itself can't be handled this way, because included content is expanded in place, so that is
  // reported as a cycle.
  Prefab t = templates().load("Line/self", &err);
  ASSERT_TRUE(t) << err;
  GameObject* a = templates().instantiate(*t, engine.scene());
  ASSERT_NE(a, nullptr);
  Prefab inner = a->getComponent<TestProbe>()->prefab;
  EXPECT_EQ(inner, t);
  // Since the handle may be given out before its content is read, ready() tells whether the
  // content has arrived. Once the outer load has returned it must be true, and the inner handle
  // can be instantiated like any other.
  EXPECT_TRUE(inner->ready());
  EXPECT_NE(templates().instantiate(*inner, engine.scene(), a), nullptr);
}

TEST_F(TemplatesTest, OperationBindingsCallTheNamedOperation) {
  // A binding field takes one object, and a list field takes several. Each binding names a target
  // by path, a component type on that target and an operation, and the three are resolved while
  // building, so "Button" may come before "Hub".
  buildScene(R"({"objects": [
    {"name": "Button", "components": [{"type": "TestProbe",
        "onPress": {"target": "Hub", "component": "TestCounter", "operation": "Ping"},
        "onRelease": [{"target": "Hub", "component": "TestCounter", "operation": "Ping"},
                      {"target": "Hub/Sub", "component": "TestCounter", "operation": "Ping"}]}]},
    {"name": "Hub", "components": ["TestCounter"], "children": [{"name": "Sub", "components": ["TestCounter"]}]}
  ]})");
  auto* p = engine.scene().find("Button")->getComponent<TestProbe>();
  auto* hub = engine.scene().find("Hub")->getComponent<TestCounter>();
  auto* sub = engine.scene().find("Hub/Sub")->getComponent<TestCounter>();
  ASSERT_TRUE(p->onPress.bound());
  EXPECT_EQ(p->onPress.targetComponent(), hub);
  EXPECT_TRUE(p->onPress.invoke());
  EXPECT_TRUE(p->onPress.invoke());
  for (auto& b : p->onRelease) EXPECT_TRUE(b.invoke());
  // Two direct calls of onPress and the first entry of onRelease reach the hub, which makes 3. The
  // second entry reaches "Hub/Sub", so that counter shows 1 and the pings don't spread between
  // parent and child.
  EXPECT_EQ(hub->pings, 3);
  EXPECT_EQ(sub->pings, 1);

  // A binding whose target is gone does nothing and says so.
  engine.scene().destroy(engine.scene().find("Hub"));
  // A frame is run before the check so that the test doesn't depend on destroy taking effect at
  // once. "Button" is a separate root and outlives the hub, so its component can still be used.
  engine.tick();
  EXPECT_FALSE(p->onPress.invoke());
  // A binding that was never set up behaves like one that lost its target: it returns false.
  EXPECT_FALSE(OperationBinding{}.invoke());
}

TEST_F(TemplatesTest, FieldsAndOperationsMayComeFromAnUnregisteredBase) {
  // The two objects set the step in different ways. "stepTwice" goes through code that doubles the
  // number, so 3 becomes a step of 6, while "step" stores 5 as it is. One "Add" on each then gives
  // totals of 6 and 5. The binding has to name the derived type, as that is the registered one.
  buildScene(R"({"objects": [
    {"name": "A", "components": [{"type": "TestDerivedCounter", "stepTwice": 3}]},
    {"name": "B", "components": [{"type": "TestDerivedCounter", "step": 5},
      {"type": "TestProbe", "onPress": {"target": "B", "component": "TestDerivedCounter", "operation": "Add"}}]}
  ]})");
  auto* a = engine.scene().find("A")->getComponent<TestDerivedCounter>();
  EXPECT_EQ(a->step, 6);
  EXPECT_TRUE(a->callOperation("Add"));
  EXPECT_EQ(a->total, 6);
  GameObject* b = engine.scene().find("B");
  EXPECT_TRUE(b->getComponent<TestProbe>()->onPress.invoke());
  EXPECT_EQ(b->getComponent<TestDerivedCounter>()->total, 5);
}

// ------------------------------------------------------------------ broken files

struct BrokenCase {
  // The path as passed to load, without an extension. It also labels the case in failure output
  // and supplies the test's name, so two cases must not use the same one.
  std::string resource;
  // Each entry has to occur somewhere in the message, in no fixed order. Splitting a message this
  // way leaves out parts that may change, such as the full list of known component types.
  std::vector<std::string> expected;  // substrings of the one-line message
};

// GoogleTest finds this function through the namespace of its argument, so it must stay in the
// same namespace as BrokenCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.resource; }

class BrokenFiles : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFiles, ReportOneLineNamingFileAndPath) {
  const BrokenCase& c = GetParam();
  std::string err;
  {
    // The reader is used without an engine, since loading a file needs just the resource folder.
    // The block ends its life before the second reader starts, so the repeated message comes from
    // a new read and not from a shared cache.
    Templates t(kFixtures);
    EXPECT_FALSE(t.load(c.resource, &err));
  }
  ASSERT_FALSE(err.empty());
  // The text is checked for line breaks because each problem has to fit on one log line, even when
  // it quotes something from the file.
  EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  for (auto& part : c.expected) EXPECT_THAT(err, HasSubstr(part));
  // Deterministic: a second reader says the same.
  std::string again;
  Templates t2(kFixtures);
  t2.load(c.resource, &again);
  EXPECT_EQ(again, err);
}

// A message starts with the file at fault, then the place in it as a slash-separated path with
// list positions counted from zero. A slash inside a key is written as ~1, so the override key
// "MainUI/Stars" appears as "MainUI~1Stars". When the fault lies in a file reached through
// another, the inner file comes first and the outer one follows in brackets as "included from" or
// "referenced from". Syntax errors give line and column instead, because no tree exists yet.
INSTANTIATE_TEST_SUITE_P(
    Templates, BrokenFiles,
    ::testing::Values(
        BrokenCase{"Broken/wrong_type",
                   {"fixtures/Broken/wrong_type.json: /objects/1/components/1/count (TestProbe): "
                    "expected an "
                    "integer, got string"}},
        BrokenCase{
            "Broken/unknown_field",
            {"fixtures/Broken/unknown_field.json: /objects/0/components/0 (TestProbe): unknown "
             "field "
             "\"zone\" (known: count, speed, label, values, offset, anchor, tint, target, targets, "
             "marker, prefab, onPress, onRelease, watched, first, second)"}},
        BrokenCase{
            "Broken/unknown_component",
            {"fixtures/Broken/unknown_component.json: /root/children/0/components/1/type: unknown "
             "component type \"Targett\" (known: ",
             "TestCounter", "TestHud", "TestMarker", "TestProbe"}},
        BrokenCase{"Broken/dangling_reference",
                   {"fixtures/Broken/dangling_reference.json: /root/children/1/components/0/target "
                    "(TestProbe): "
                    "no object \"Pencil\" under \"Draw Line\" (object path \"Draw Line/Pencil\")"}},
        BrokenCase{
            "Broken/missing_include",
            {"fixtures/Broken/missing_include.json: /root/children/0/include: no such template "
             "\"Shared/Nowhere\" (fixtures/Shared/Nowhere.json)"}},
        BrokenCase{
            "Broken/cycle_a",
            {"fixtures/Broken/cycle_b.json: /root/children/0/children/0/include: include cycle: "
             "Broken/cycle_a → Broken/cycle_b → Broken/cycle_a",
             "(included from fixtures/Broken/cycle_a.json: /root/children/0)"}},
        BrokenCase{"Broken/syntax_error",
                   {"fixtures/Broken/syntax_error.json: line 5, column 9: syntax error while "
                    "parsing object - unexpected "
                    "string literal; expected '}' (a missing comma?)"}},
        BrokenCase{"Broken/nothing_here",
                   {"fixtures/Broken/nothing_here.json: no such template \"Broken/nothing_here\""}},
        BrokenCase{"../data/fixtures/Line/0", {"bad template path \"../data/fixtures/Line/0\""}},
        BrokenCase{"Broken/includes_bad",
                   {"fixtures/Broken/bad_shell.json: /root/children/0/components/0/star1 "
                    "(TestHud): expected an "
                    "integer, got array",
                    "(included from fixtures/Broken/includes_bad.json: /root/children/1)"}},
        BrokenCase{
            "Broken/missing_component_handle",
            {"fixtures/Broken/missing_component_handle.json: /root/children/1/components/0/drawer "
             "(TestHud): object \"Plain\" has no TestProbe"}},
        BrokenCase{
            "Broken/missing_prefab",
            {"fixtures/Broken/missing_prefab.json: /root/components/0/prefab (TestProbe): no such "
             "template \"Line/99\" (fixtures/Line/99.json)"}},
        BrokenCase{"Broken/bad_prefab",
                   {"fixtures/Broken/unknown_field.json: /objects/0/components/0 (TestProbe): "
                    "unknown field "
                    "\"zone\"",
                    "(referenced from fixtures/Broken/bad_prefab.json: /root/components/0/prefab "
                    "(TestProbe))"}},
        BrokenCase{"Broken/binding_unknown_operation",
                   {"fixtures/Broken/binding_unknown_operation.json: /root/components/1/onPress "
                    "(TestProbe): "
                    "TestCounter has no operation \"Pong\" (known: Ping)"}},
        BrokenCase{
            "Broken/binding_target_lacks_component",
            {"fixtures/Broken/binding_target_lacks_component.json: /root/components/0/onPress "
             "(TestProbe): object \"Empty\" has no TestCounter"}},
        BrokenCase{
            "Broken/unknown_object_key",
            {"fixtures/Broken/unknown_object_key.json: /objects/0: unknown key \"positon\" in an "
             "object "
             "(known: name, tag, layer, active, position, rotation, scale, components, children)"}},
        BrokenCase{"Broken/deep_nesting",
                   {"fixtures/Broken/deep_nesting.json: /objects/0/components/0/values/0/0/0/",
                    ": nested deeper than 64 levels"}},
        BrokenCase{"Broken/number_overflow",
                   {"fixtures/Broken/number_overflow.json: /objects/0/position/0: number out of "
                    "range"}},
        BrokenCase{"Broken/position_out_of_range",
                   {"fixtures/Broken/position_out_of_range.json: /objects/0/position/0: expected "
                    "a number from -100000 to 100000, got 1e+39"}},
        BrokenCase{"Broken/bad_friction",
                   {"fixtures/Broken/bad_friction.json: /objects/0/components/0/friction "
                    "(BoxCollider2D): expected a friction of at least 0, got -0.5 (object "
                    "\"Ground\")"}},
        BrokenCase{"Broken/int_out_of_range",
                   {"fixtures/Broken/int_out_of_range.json: /objects/0/components/0/count "
                    "(TestProbe): expected an integer from -2147483648 to 2147483647, got "
                    "5000000000"}},
        BrokenCase{"Broken/bad_layer",
                   {"fixtures/Broken/bad_layer.json: /objects/0/layer: expected a layer number "
                    "0-31, got 32"}},
        BrokenCase{
            "Broken/override_path",
            {"fixtures/Broken/override_path.json: /root/children/0/override/MainUI~1Stars: no "
             "object "
             "\"Stars\" under \"MainUI\" in \"Shared/Shell\" (its children: Hint, WinPanel)"}},
        BrokenCase{"Broken/override_wrong_type",
                   {"fixtures/Broken/override_wrong_type.json: "
                    "/root/children/0/override/MainUI/components/TestHud/star3 (TestHud): expected "
                    "an integer, "
                    "got string"}},
        BrokenCase{"Broken/override_missing_component",
                   {"fixtures/Broken/override_missing_component.json: "
                    "/root/children/0/override/MainUI~1Hint/components/TestHud: object \"Hint\" "
                    "has no TestHud "
                    "(its components: none)"}},
        BrokenCase{"Broken/include_scene",
                   {"fixtures/Broken/include_scene.json: /root/children/0/include: "
                    "\"Broken/valid_scene\" is a "
                    "scene"}},
        BrokenCase{
            "Broken/duplicate_key",
            {"fixtures/Broken/duplicate_key.json: /root/children/1/override/MainUI: \"MainUI\" is "
             "given twice in one object"}},
        BrokenCase{"Broken/both_root_and_objects",
                   {"fixtures/Broken/both_root_and_objects.json: /: give either \"root\""}}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) {
      // Test names may hold just letters, digits and underscores, so other characters are
      // replaced: "Broken/cycle_a" becomes "Broken_cycle_a". The results must stay distinct, so
      // two resources that differ in punctuation alone would clash.
      std::string name;
      // The cast matters because isalnum is undefined for negative values, and a plain char may be
      // negative for non-ASCII text.
      for (char ch : info.param.resource) name += std::isalnum((unsigned char)ch) ? ch : '_';
      return name;
    });

// Errors in documents given in memory carry the label they were given.
TEST_F(TemplatesTest, MessagesForDocumentsInMemoryUseTheirLabel) {
  struct Case {
    const char* text;
    // Compared as the start of the message, so an entry may stop early, for instance before a list
    // of known types.
    const char* expected;
  } cases[] = {
      {R"({"objects": {"name": "A"}})",
       "test.json: /objects: expected a list of objects, got object"},
      {R"({"objects": [{"name": 3}]})",
       "test.json: /objects/0/name: expected a string, got number"},
      {R"({"objects": [{"active": "yes"}]})",
       "test.json: /objects/0/active: expected true or false, got string"},
      {R"({"objects": [{"position": [1]}]})",
       "test.json: /objects/0/position: expected [x, y] or [x, y, z], got [1]"},
      {R"({"objects": [{"components": [{"count": 1}]}]})",
       "test.json: /objects/0/components/0: expected \"type\""},
      {R"({"objects": [{"components": [{"type": "TestProbe", "enabled": 1}]}]})",
       "test.json: /objects/0/components/0/enabled (TestProbe): expected true or false, got "
       "number"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "values": [1, "x"]}]}]})",
       "test.json: /objects/0/components/0/values (TestProbe): item 1: expected an integer, got "
       "string"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "target": "A//B"}]}]})",
       "test.json: /objects/0/components/0/target (TestProbe): bad object path \"A//B\""},
      {R"({"objects": [{"components": [{"type": "TestProbe", "target": ""}]}]})",
       "test.json: /objects/0/components/0/target (TestProbe): a scene has no root object"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "onPress": {"target": "A", "component": "Nope",
          "operation": "Ping"}}]}]})",
       "test.json: /objects/0/components/0/onPress (TestProbe): unknown component type \"Nope\" "
       "(known: "},
      {R"({"objects": [{"components": [{"type": "TestProbe", "onPress": {"target": "A"}}]}]})",
       "test.json: /objects/0/components/0/onPress (TestProbe): expected \"component\" (a string)"},
      {R"({"root": {}, "extra": 1})",
       "test.json: /extra: unknown key \"extra\" (known: root, objects, meta)"},
      {R"([1, 2])", "test.json: /: expected an object"},
      // A line break inside a quoted name is written out, so the message stays one line.
      {R"({"objects": [{"components": [{"type": "Line\nRenderer"}]}]})",
       "test.json: /objects/0/components/0/type: unknown component type \"Line\\nRenderer\""},
      {R"({"objects": [{"na\tme": 1}]})", "test.json: /objects/0: unknown key \"na\\tme\""},
      {"{\"objects\": [\n  {\"name\": \"A\"},\n]}", "test.json: line 3, column 1: syntax error"},
  };
  for (auto& c : cases) {
    std::string err = errorOf(c.text);
    EXPECT_THAT(err, StartsWith(c.expected)) << c.text;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
}

// Whole numbers inside the field's range are taken as they are; anything outside is refused,
// never wrapped.
TEST_F(TemplatesTest, IntegerFieldsTakeOnlyWholeNumbersInsideTheirRange) {
  // The values are kept as JSON text and not as numbers, because the spelling matters. "3.0" and
  // "-2e9" are written like fractions but are whole, so they are taken. 18446744073709551615 is
  // the largest unsigned 64-bit number and would turn into -1 if converted to a signed type first,
  // so the range has to be checked before any conversion.
  struct Case {
    const char* value;
    // The smallest int is written in the table as -2147483647 - 1, because 2147483648 without its
    // sign doesn't fit an int and the minus is applied afterwards. For refused values this member
    // is 0 and isn't looked at.
    int read;           // when taken
    // A null pointer marks a value that must be accepted, and it decides which half of the loop
    // runs.
    const char* error;  // when refused: the start of the message after the path
  } cases[] = {
      {"2147483647", 2147483647, nullptr},
      {"-2147483648", -2147483647 - 1, nullptr},
      {"3.0", 3, nullptr},
      {"-2e9", -2000000000, nullptr},
      {"2147483648", 0, "expected an integer from -2147483648 to 2147483647, got 2147483648"},
      {"-2147483649", 0, "expected an integer from -2147483648 to 2147483647, got -2147483649"},
      {"18446744073709551615", 0, "expected an integer from -2147483648"},
      {"3e9", 0, "expected an integer from -2147483648 to 2147483647, got 3000000000.0"},
      {"1e300", 0, "expected an integer from -2147483648"},
      {"2.5", 0, "expected an integer, got number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The number is pasted in unquoted. The closing part ends the component, the component list,
    // the object, the object list and the document, in that order.
    std::string text =
        std::string(R"({"objects": [{"components": [{"type": "TestProbe", "count": )") + c.value +
        "}]}]}";
    if (c.error) {
      EXPECT_THAT(errorOf(text),
                  StartsWith(std::string("test.json: /objects/0/components/0/count (TestProbe): ") +
                             c.error));
      continue;
    }
    // Starts from an empty scene so that the first root is the object built for this value and not
    // one left by an earlier round.
    engine.openEmptyScene();
    buildScene(text);
    EXPECT_EQ(engine.scene().roots()[0]->getComponent<TestProbe>()->count, c.read);
  }
}

// Nesting far beyond the limit, and numbers no float field can hold, are one-line errors
// rather than a stack overflow or an exception.
TEST_F(TemplatesTest, HugeNestingAndHugeNumbersAreRefusedWithTheirPath) {
  // A reader that calls itself for each bracket would run out of stack at this depth, so the limit
  // has to apply while reading. The second case below uses the opening brackets alone: the depth
  // limit must be reached before the missing closing brackets are noticed.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string text;
    // The number cases separate two checks. 1e39 is too large for a float but fits a double, so it
    // is read and then refused by the field's own limits, with the component named. 1e400 doesn't
    // fit a double either, so it is refused while reading, with the exact list position and no
    // component name.
    const char* expected;
  } cases[] = {
      {R"({"objects": [{"components": [{"type": "TestProbe", "values": )" + deep + "}]}]}",
       "test.json: /objects/0/components/0/values/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0"},
      {"{\"objects\": " + std::string(100000, '['), "test.json: /objects/0/0/0/0/0/0/0/0/0"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "speed": 1e39}]}]})",
       "test.json: /objects/0/components/0/speed (TestProbe): expected a number from -1000000 "
       "to 1000000, got 1e+39"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "offset": [0, -1e400]}]}]})",
       "test.json: /objects/0/components/0/offset/1: number out of range"},
      {R"({"objects": [{"components": [{"type": "TestProbe", "tint": [1, 1, 1e30]}]}]})",
       "test.json: /objects/0/components/0/tint (TestProbe): expected a number from -1000000"},
      {R"({"objects": [{"scale": 1e5}]})",
       "test.json: /objects/0/scale: expected a number from -1000 to 1000, got 100000"},
      {R"({"objects": [{"rotation": -1e7}]})",
       "test.json: /objects/0/rotation: expected a number from -1000000 to 1000000"},
  };
  for (const Case& c : cases) {
    std::string err = errorOf(c.text);
    // The output is cut to 200 characters because the path of a deeply nested value is itself
    // long.
    EXPECT_THAT(err, StartsWith(c.expected)) << err.substr(0, 200);
    EXPECT_EQ(err.find('\n'), std::string::npos);
  }
  // The prefix check above stops in the middle of the path, so the reason at the end of the
  // message is looked for separately.
  EXPECT_THAT(errorOf(cases[0].text), HasSubstr(": nested deeper than 64 levels"));
}

TEST_F(TemplatesTest, TheFirstFaultInFileOrderIsReported) {
  // A wrong value early and an unknown key later: the earlier one is named.
  std::string err = errorOf(R"({"objects": [
      {"name": "A", "components": [{"type": "TestProbe", "count": "x"}]},
      {"name": "B", "bogus": 1}]})");
  // The two faults are of different kinds, a wrong value type and an unknown key. A reader that
  // checked the keys of the whole document before converting values would name the second object
  // instead.
  EXPECT_THAT(err, StartsWith("test.json: /objects/0/components/0/count"));
}

TEST_F(TemplatesTest, AFailedLoadIsNotCachedAndTheSceneBuildReportsIt) {
  std::string err;
  EXPECT_FALSE(templates().load("Broken/wrong_type", &err));
  EXPECT_FALSE(templates().load("Broken/wrong_type", &err));
  EXPECT_THAT(err, HasSubstr("wrong_type.json"));
  // The entry is made up for this test and isn't in the engine's table. openScene takes the
  // description directly, reads the template named in it and passes on the reader's message, and
  // the active scene is left without objects.
  SceneInfo info{"Broken", 7, "Broken/wrong_type"};
  EXPECT_FALSE(engine.openScene(info, &err));
  EXPECT_THAT(err, HasSubstr("/objects/1/components/1/count"));
  EXPECT_TRUE(engine.scene().roots().empty());
}

// ------------------------------------------------------------------ the game's scene table

TEST(SceneTable, ListsTheGameScenes) {
  Engine::Config cfg;
  cfg.headless = true;
  // This test needs the game's own data instead of the fixtures, so it builds a separate engine.
  // The folder comes from a macro supplied by the build.
  cfg.resourceDir = std::filesystem::path(INKFALL_SOURCE_DATA_DIR);
  Engine e(cfg);
  // The indexes jump from 8 to 157 while there are twelve rows, so an index is an identifier and
  // not a position in the table. Looking up 157 has to search for the matching entry.
  struct Row {
    int index;
    const char* name;
    const char* templatePath;
  } rows[] = {{0, "Start", "Scenes/Start"},
              {1, "Home", "Scenes/Home"},
              {2, "Play", "Scenes/Play"},
              {3, "Basic Mode", "Scenes/BasicMode"},
              {4, "Collect Wood", "Scenes/CollectWood"},
              {5, "Water Mode", "Scenes/WaterMode"},
              {6, "Space Mode", "Scenes/SpaceMode"},
              {7, "Pen Shop", "Scenes/PenShop"},
              {8, "Demo", "Scenes/Demo"},
              {157, "Test 1", "Scenes/Test1"},
              {158, "Test 2", "Scenes/Test2"},
              {159, "Test 3", "Scenes/Test3"}};
  // Comparing the sizes catches a scene that was added to the table but not here, which the loop
  // alone would miss.
  EXPECT_EQ(e.sceneTable().size(), std::size(rows));
  for (auto& r : rows) {
    const SceneInfo* byIndex = e.sceneInfo(r.index);
    ASSERT_NE(byIndex, nullptr) << r.index;
    EXPECT_EQ(byIndex->name, r.name);
    EXPECT_EQ(byIndex->templatePath, r.templatePath);
    // The lookup by name has to return the very same entry as the lookup by index, so the
    // addresses are compared and not the contents.
    EXPECT_EQ(e.sceneInfo(r.name), byIndex);
  }
}

// ------------------------------------------------------------------ the registry

// A name registered twice keeps its first registration intact (by name and by type) and the
// refusal names both.
TEST(Registry, ASecondRegistrationOfATypeNameIsRefusedNamingBoth) {
  Registry r;
  // The capture has to exist before the second registration, because the refusal is logged at that
  // moment and is compared with the stored problem at the end.
  LogCapture log;
  // A local registry is used so that the deliberate clash doesn't end up in the global one, which
  // the next test requires to be free of problems. The path stands for the source file that
  // registers the type. The message shortens it to start at "src/" or "tests/", so
  // "/build/inkfall/src/drawing/first.cpp" is shown as "src/drawing/first.cpp".
  EXPECT_TRUE(r.add<TestCounter>(
      "Twice", [](TypeBuilder<TestCounter>& t) { t.op("Ping", &TestCounter::Ping); },
      "/build/inkfall/src/drawing/first.cpp"));
  EXPECT_FALSE(r.add<TestMarker>(
      "Twice", [](TypeBuilder<TestMarker>& t) { t.field("id", &TestMarker::id); },
      "/build/inkfall/tests/data/second.cpp"));
  const TypeInfo* byName = r.find("Twice");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->type, std::type_index(typeid(TestCounter)));
  // Finding "Ping" shows that the entry still describes the first type in full. The second
  // registration would have brought a field "id" and no operation.
  EXPECT_NE(byName->findOperation("Ping"), nullptr);
  EXPECT_EQ(r.find(std::type_index(typeid(TestCounter))), byName);
  // The refused type must not be left half registered: a lookup by its C++ type has to find
  // nothing, just as the name still leads to the first type.
  EXPECT_EQ(r.find(std::type_index(typeid(TestMarker))), nullptr);
  EXPECT_EQ(r.names(), std::vector<std::string>{"Twice"});
  ASSERT_EQ(r.problems().size(), 1u);
  const std::string& line = r.problems()[0];
  EXPECT_THAT(line, HasSubstr("\"Twice\" is registered twice"));
  EXPECT_THAT(line, HasSubstr("ink::testing::TestCounter (src/drawing/first.cpp)"));
  EXPECT_THAT(line, HasSubstr("ink::testing::TestMarker (tests/data/second.cpp)"));
  // The stored problem and the logged line are the same text, so whoever reads the log sees what a
  // check of problems() sees.
  EXPECT_TRUE(log.contains(line));
}

TEST(Registry, TheGameRegistersEveryTypeNameOnce) {
  // The streamed text is evaluated only when the check fails, so the first element is not read
  // from an empty list.
  EXPECT_TRUE(Registry::global().problems().empty()) << Registry::global().problems()[0];
}

}  // namespace
}  // namespace ink::testing
