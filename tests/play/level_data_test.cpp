// A level written as data, the way level files wire the HUD, the win controller, the goal zone
// and the drawing controller by their registered names: a tap draws, the box in the zone wins.
#include <gtest/gtest.h>

#include "drawing/draw_line.h"
#include "play/basic_mode_gc.h"
#include "play/ui_control.h"
#include "support/harness.h"
#include "support/level_fixture.h"

namespace inkfall {
namespace {

// Supplies one small level as JSON text and plays it through to its win. Objects nest by
// "children", and a component is either a bare type name or an object with "type" and its fields.
// Reference fields hold the full path from the root, so renaming an object means changing each
// path through it. The geometry lets the level win without help from the stroke: the ground's top
// is at -4.5 + 0.5 = -4, and the box's bottom is at -3.6 - 0.4 = -4, so it starts at rest. Its
// Check child spans x 2.8 to 3.2, inside the Target trigger's 2 to 4.
constexpr const char* kLevel = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "components": ["Camera"]},
  {"name": "042 Data", "children": [
    {"name": "Ground", "layer": 8, "position": [0, -4.5],
     "components": [{"type": "BoxCollider2D", "size": [20, 1]}]},
    {"name": "Box", "position": [3, -3.6], "components": [
      {"type": "Rigidbody2D", "bodyType": "dynamic"},
      {"type": "BoxCollider2D", "size": [0.8, 0.8]}],
     "children": [{"name": "Check", "tag": "BoxCheck",
                   "components": [{"type": "BoxCollider2D", "size": [0.4, 0.4]}]}]},
    {"name": "Target", "position": [3, -3.5], "components": [
      {"type": "BoxCollider2D", "size": [2, 1], "isTrigger": true}, "Target"]},
    {"name": "Phao Hoa"},
    {"name": "MainUI", "children": [
      {"name": "Star1"}, {"name": "Star2"}, {"name": "Star3"},
      {"name": "Count", "components": [{"type": "Text", "text": ""}]},
      {"name": "Limit", "components": [{"type": "Text", "text": ""}]},
      {"name": "Digit", "components": [{"type": "Text", "enabled": false, "text": "3"}]},
      {"name": "Hand", "active": false},
      {"name": "Block", "active": false},
      {"name": "Win", "active": false},
      {"name": "Scratch", "components": [{"type": "AudioSource", "enabled": false, "clip": "scratch", "loop": true}]},
      {"name": "Tick", "components": [{"type": "AudioSource", "enabled": false, "clip": "tick", "loop": true}]},
      {"name": "Crackle", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "crackle"}]},
      {"name": "Jingle", "components": [{"type": "AudioSource", "playOnAwake": false, "clip": "jingle"}]},
      {"name": "Music", "components": [{"type": "AudioSource", "clip": "music", "loop": true}]}
    ], "components": [
      {"type": "UIControl", "setupStar": [1, 1, 0],
       "star1": "042 Data/MainUI/Star1", "star2": "042 Data/MainUI/Star2",
       "star3": "042 Data/MainUI/Star3", "countLine": "042 Data/MainUI/Count",
       "showDuocVe": "042 Data/MainUI/Limit", "drawingAudio": "042 Data/MainUI/Scratch",
       "blockUI": "042 Data/MainUI/Block", "rate": 30, "hand": "042 Data/MainUI/Hand"},
      {"type": "BasicModeGC", "winGame": "042 Data/MainUI/Win",
       "countTime": "042 Data/MainUI/Digit", "countTimeAudio": "042 Data/MainUI/Tick",
       "fireWork": "042 Data/MainUI/Crackle", "musicWin": "042 Data/MainUI/Jingle",
       "musicIngame": "042 Data/MainUI/Music", "truckIdling": null}
    ]},
    {"name": "Draw Line", "children": [
      {"name": "Pen", "tag": "Pen", "layer": 2, "components": [
        {"type": "Rigidbody2D", "gravityScale": 0},
        {"type": "CircleCollider2D", "radius": 0.3, "isTrigger": true}]}
     ], "components": [
      {"type": "DrawLine", "linePointsMinDistance": 0.05, "circle": "042 Data/Draw Line/Pen",
       "pen": "042 Data/Draw Line/Pen", "speed": 50, "penRb": "042 Data/Draw Line/Pen",
       "layer": [8]}
    ]}
  ]}
]})";

// The stroke template is written before the harness gets the directory, and the directory is
// declared first so that it outlives the harness. The one frame run before the checks matters: the
// limit text is empty in the data and reads "0" afterwards, and the pen's radius goes from 0.3 to
// 0.05. The root's name, "042 Data", yields level 42. The tap is queued for frames 3 and 4, and
// the five further frames cover both. With setupStar [1, 1, 0], one line costs the third star and
// leaves two. Win starts inactive, so finding it at all means it was shown; the wait allows 360
// frames.
TEST(LevelData, ComponentsWiredByNameDrawCountAndWin) {
  ink::testing::TempDir resources;
  testing::writeFile(resources.path() / "Line" / "0.json", testing::strokeTemplateJson());
  ink::testing::Harness h(false, resources.path());
  std::string error;
  ASSERT_TRUE(h.loadSceneJson(kLevel, &error)) << error;

  auto* ui = h.find("042 Data/MainUI")->getComponent<UIControl>();
  auto* gc = h.find("042 Data/MainUI")->getComponent<BasicModeGC>();
  auto* draw = h.find("042 Data/Draw Line")->getComponent<DrawLine>();
  ASSERT_TRUE(ui && gc && draw);
  h.run(1);
  EXPECT_EQ(ui->level, 42);
  EXPECT_EQ(ui->showDuocVe->text, "0");
  EXPECT_FLOAT_EQ(draw->circle->radius(), 0.05f);

  ink::Vec2 at = h.toScreen({-4, 2});
  h.pressAt(3, at);
  h.releaseAt(4, at);
  h.run(5);
  EXPECT_EQ(draw->countLine, 1);
  EXPECT_EQ(ui->tempCount, 1);
  EXPECT_EQ(ui->countStar, 2);
  EXPECT_EQ(ui->countLine->text, "1");
  EXPECT_FALSE(h.find("042 Data/MainUI/Star3"));  // hidden: lookups see active objects only

  ASSERT_TRUE(h.runUntil([&] { return h.find("042 Data/MainUI/Win") != nullptr; }, 60 * 6));
  EXPECT_FALSE(draw->enabled());
  EXPECT_EQ(ui->countStar, 2) << "the rating the level is won with";
}

}  // namespace
}  // namespace inkfall
