// The play scene's level loader: the stored level is built from its template; a missing or
// broken level file is told to the player and logged, and never takes the game down.
#include "menus/load_level.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/ui/ui_controls.h"
#include "support/harness.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

// Each test puts level files in a temporary resource folder, stores a level number in the prefs
// and loads this small scene, whose one object carries the loader. The loader ends up either with
// a level root and an empty error, or with no root, an error naming the file and a notice for the
// player. Files, prefs and scene table must be ready before the scene is loaded, because the
// result is already there when loadSceneJson returns, before any frame has run.
constexpr const char* kPlayScene = R"({"objects": [
  {"name": "Level Loader", "components": ["LoadLevel"]}
]})";

class LoadLevelTest : public ::testing::Test {
 protected:
  LoadLevelTest() : h(false, resources.path()) {}

  // `digits` is the file's stem, already padded by the caller: "007" gives Level/007.json.
  void writeLevel(const std::string& digits, const std::string& text) {
    testing::writeFile(resources.path() / "Level" / (digits + ".json"), text);
  }
  static std::string levelJson(const std::string& rootName) {
    return R"({"root": {"name": ")" + rootName +
           R"(", "children": [{"name": "Target", "components": ["Target"]}]}})";
  }
  // Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. The
  // result can be null, so callers check it first.
  LoadLevel* play(int level) {
    h.prefs().setInt("load_level", level);
    std::string error;
    EXPECT_TRUE(h.loadSceneJson(kPlayScene, &error)) << error;
    ink::GameObject* loader = h.find("Level Loader");
    return loader ? loader->getComponent<LoadLevel>() : nullptr;
  }
  // A missing notice, message object or text component all give an empty string, so comparing the
  // full text covers every step of the path.
  static std::string noticeText(LoadLevel* loader) {
    ink::GameObject* n = loader->notice();
    ink::GameObject* m = n ? n->findChild("Panel/Message") : nullptr;
    ink::Text* t = m ? m->getComponent<ink::Text>() : nullptr;
    return t ? t->text : "";
  }
  static ink::Button* backButton(LoadLevel* loader) {
    ink::GameObject* b = loader->notice() ? loader->notice()->findChild("Panel/Back") : nullptr;
    return b ? b->getComponent<ink::Button>() : nullptr;
  }

  // Must stay declared above `h`: members are built in this order and `h` takes the folder's path.
  // It is also destroyed after `h`.
  ink::testing::TempDir resources;
  ink::testing::Harness h;
};

TEST_F(LoadLevelTest, BuildsTheStoredLevelFromItsThreeDigitTemplate) {
  struct Case {
    int level;
    const char* digits;
  };
  for (Case c : {Case{7, "007"}, Case{42, "042"}, Case{95, "095"}, Case{123, "123"}}) {
    SCOPED_TRACE(c.level);
    // Files of earlier cases stay in the folder, so the root is named after its own file to show
    // which one was read.
    writeLevel(c.digits, levelJson(std::string(c.digits) + " Level"));
    LoadLevel* loader = play(c.level);
    ASSERT_TRUE(loader);
    ASSERT_TRUE(loader->levelRoot()) << loader->error();
    EXPECT_EQ(loader->levelRoot()->name, std::string(c.digits) + " Level");
    EXPECT_TRUE(h.find(std::string(c.digits) + " Level/Target"));
    EXPECT_FALSE(loader->notice());
    EXPECT_EQ(loader->error(), "");
  }
}

// The level is there when the play scene's other components wake and start.
TEST_F(LoadLevelTest, LevelExistsBeforeTheSceneStarts) {
  writeLevel("007", levelJson("007"));
  h.prefs().setInt("load_level", 7);
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
    {"name": "Level Loader", "components": ["LoadLevel"]},
    {"name": "Later", "components": ["Target"]}
  ]})",
                              &error))
      << error;
  // No frame has run yet, so the level was built during the load itself.
  EXPECT_TRUE(h.find("007/Target"));
  h.run(1);
  EXPECT_TRUE(h.find("007/Target"));
}

TEST_F(LoadLevelTest, MissingOrBrokenLevelIsShownAndLogged) {
  // Three failures are covered: 012 is never written, 013 is not valid JSON because of the doubled
  // comma, and 014 parses but gives Target a field, "zone", that the reader names in its error.
  writeLevel("013", R"({"root": {"name": "013", "children": [ {"name": "A",, } ]}})");
  writeLevel("014", R"({"root": {"name": "014", "components": [{"type": "Target", "zone": 1}]}})");
  struct Case {
    int level;
    const char* file;
    const char* logged;  // part of the reader's one-line message
  };
  for (Case c : {Case{12, "Level/012.json", ""}, Case{13, "Level/013.json", "line"},
                 Case{14, "Level/014.json", "zone"}}) {
    SCOPED_TRACE(c.level);
    ink::LogCapture log;
    // Each case gets its own engine, because pressing Back leaves a scene load pending and the
    // next case expects none before its own press.
    ink::testing::Harness fresh(false, resources.path());
    // Without a scene to go back to, the notice would have no button.
    fresh.engine().setSceneTable(
        {{"Home", 1, "Scenes/Home"}, {"Basic Mode", 3, "Scenes/BasicMode"}});
    fresh.prefs().setInt("load_level", c.level);
    std::string error;
    ASSERT_TRUE(fresh.loadSceneJson(kPlayScene, &error)) << error;
    LoadLevel* loader = fresh.find("Level Loader")->getComponent<LoadLevel>();
    EXPECT_FALSE(loader->levelRoot());
    EXPECT_NE(loader->error().find(c.file), std::string::npos) << loader->error();
    EXPECT_NE(loader->error().find(c.logged), std::string::npos) << loader->error();
    EXPECT_EQ(loader->error().find('\n'), std::string::npos) << "one line";
    EXPECT_TRUE(log.contains(loader->error()));
    EXPECT_EQ(noticeText(loader), "Level " + std::to_string(c.level) + " could not be loaded");
    fresh.run(2);  // the scene carries on
    ink::Button* back = backButton(loader);
    ASSERT_TRUE(back);
    EXPECT_FALSE(fresh.engine().sceneLoading());
    // The click only requests the load. No frame follows, as the temporary folder holds no scene
    // files.
    back->click();
    EXPECT_TRUE(fresh.engine().sceneLoading());
  }
}

TEST_F(LoadLevelTest, BackButtonGoesToTheModeSelectionElseHomeElseNowhere) {
  struct Case {
    std::vector<ink::SceneInfo> scenes;
    bool button;
  };
  // Level 95 lies past the 90 basic levels, so its selection is Collect Wood. With only Home in
  // the table there is still a button; with an empty table there is none.
  for (const Case& c : {Case{{{"Collect Wood", 4, "Scenes/CollectWood"}}, true},
                        Case{{{"Home", 1, "Scenes/Home"}}, true}, Case{{}, false}}) {
    h.engine().setSceneTable(c.scenes);
    LoadLevel* loader = play(95);  // no such file
    ASSERT_TRUE(loader);
    EXPECT_EQ(noticeText(loader), "Level 95 could not be loaded");
    EXPECT_EQ(backButton(loader) != nullptr, c.button) << c.scenes.size();
  }
}

TEST_F(LoadLevelTest, NothingStoredAsksForLevelZeroAndSaysSo) {
  // 0 is also what the prefs read when nothing was stored, and it is padded like other numbers, to
  // 000.
  LoadLevel* loader = play(0);
  ASSERT_TRUE(loader);
  EXPECT_FALSE(loader->levelRoot());
  EXPECT_NE(loader->error().find("Level/000.json"), std::string::npos) << loader->error();
  EXPECT_EQ(noticeText(loader), "Level 0 could not be loaded");
}

}  // namespace
}  // namespace inkfall
