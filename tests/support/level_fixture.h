// A small level built in code for drawing and play tests: a camera, ground and a wall on the
// blocking layer 8, a box with a "BoxCheck" child, the goal zone "Target", the HUD "MainUI"
// (UIControl + BasicModeGC with its labels, stars, sounds and the out-of-ink note), the
// fireworks "Phao Hoa", and "Draw Line" with its pen, its ink feedback and its refusal sound.
// Stroke templates "Line/0".."Line/9" are written to a temporary resource directory so tests do
// not depend on the game's data files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/draw_line.h"
#include "drawing/line.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui_controls.h"
#include "play/basic_mode_gc.h"
#include "play/collect_wood.h"
#include "play/target.h"
#include "play/ui_control.h"
#include "support/data_copy.h"
#include "support/harness.h"

namespace inkfall::testing {

inline constexpr int kBlockingLayer = 8;
inline constexpr int kPenLayer = 2;

// A stroke template as the game's pens have it: renderer, body, edge and the Line wiring.
inline std::string strokeTemplateJson(bool inWater = false) {
  return std::string(R"({"root": {"name": "Line Test", "components": [
    {"type": "LineRenderer"},
    {"type": "Rigidbody2D", "bodyType": "dynamic"},
    {"type": "EdgeCollider2D", "points": [[0, 0], [0.02, 0]], "edgeRadius": 0.05},
    {"type": "Line", "lineRenderer": ".", "rb": ".", "edge": ".", "inWater": )") +
         (inWater ? "true" : "false") + "}]}}";
}

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

struct LevelOptions {
  std::string rootName = "001";
  int pen = 0;
  bool withMainUI = true;
  bool withStrokeTemplates = true;
  // An (empty) level file for every level number, as in the finished game: the next level
  // and the level buttons are offered only when their file exists.
  bool withEveryLevelFile = false;
  std::vector<int> setupStar{1, 1, 1};
  float linePointsMinDistance = 0.05f;
  // Box position; by default on the ground, left of the goal zone.
  ink::Vec2 boxAt{-3, -3.6f};
  // A collect-wood level: "MainUI" gets CollectWoodGC (in `woodGC`) in place of BasicModeGC,
  // and the level has "Wood Audios" with its three knock sounds.
  bool collectWood = false;
};

class LevelFixture {
 public:
  explicit LevelFixture(LevelOptions options = {}) : options_(std::move(options)) {
    if (options_.withStrokeTemplates)
      for (int pen = 0; pen <= 9; ++pen)
        writeFile(resources_.path() / "Line" / (std::to_string(pen) + ".json"),
                  strokeTemplateJson());
    if (options_.withEveryLevelFile)
      ink::testing::DataCopy::writePlaceholderLevels(resources_.path());
    harness_ = std::make_unique<ink::testing::Harness>(false, resources_.path());
    prefs().setInt("Pen", options_.pen);
    build();
  }

  ink::testing::Harness& h() { return *harness_; }
  ink::Engine& engine() { return harness_->engine(); }
  ink::Scene& scene() { return harness_->scene(); }
  ink::Prefs& prefs() { return harness_->prefs(); }
  const std::filesystem::path& resourceDir() const { return resources_.path(); }
  double clock() { return engine().time().clock; }
  uint64_t frame() { return engine().time().frame; }
  void run(int frames) { harness_->run(frames); }
  ink::Vec2 screen(ink::Vec2 world) { return harness_->toScreen(world); }
  // Where a world point lands after the trip to the screen and back (what a controller sees).
  ink::Vec2 seen(ink::Vec2 world) { return engine().screenToWorld(screen(world)); }

  // Scripted mouse input at a frame, in world units.
  void pressAt(uint64_t f, ink::Vec2 world) { harness_->pressAt(f, screen(world)); }
  void moveAt(uint64_t f, ink::Vec2 world) { harness_->moveAt(f, screen(world)); }
  void releaseAt(uint64_t f, ink::Vec2 world) { harness_->releaseAt(f, screen(world)); }

  // Every stroke in the scene, finished or not.
  std::vector<Line*> strokes() { return scene().findComponents<Line>(); }

  // What the level is made of.
  ink::GameObject* root = nullptr;
  ink::GameObject* ground = nullptr;
  ink::GameObject* wall = nullptr;
  ink::GameObject* box = nullptr;
  ink::GameObject* boxCheck = nullptr;
  ink::Rigidbody2D* boxBody = nullptr;
  ink::GameObject* targetObject = nullptr;
  Target* target = nullptr;
  ink::GameObject* mainUI = nullptr;
  UIControl* ui = nullptr;
  BasicModeGC* gc = nullptr;       // goal-zone levels
  CollectWoodGC* woodGC = nullptr;  // collect-wood levels
  ink::GameObject* woodAudios = nullptr;
  ink::GameObject* star1 = nullptr;
  ink::GameObject* star2 = nullptr;
  ink::GameObject* star3 = nullptr;
  ink::Text* countLineLabel = nullptr;
  ink::Text* showDuocVeLabel = nullptr;
  ink::Text* countTimeLabel = nullptr;
  ink::GameObject* hand = nullptr;
  ink::GameObject* blockUI = nullptr;
  ink::GameObject* winGame = nullptr;
  ink::GameObject* inkNote = nullptr;  // shown when the level's ink is spent
  ink::AudioSource* drawingAudio = nullptr;
  ink::AudioSource* countTimeAudio = nullptr;
  ink::AudioSource* fireWork = nullptr;
  ink::AudioSource* musicWin = nullptr;
  ink::AudioSource* musicIngame = nullptr;
  ink::GameObject* phaoHoa = nullptr;
  ink::GameObject* drawObject = nullptr;
  DrawLine* draw = nullptr;
  ink::GameObject* pen = nullptr;
  ink::Rigidbody2D* penBody = nullptr;
  ink::CircleCollider2D* penCircle = nullptr;
  InkFeedback* feedback = nullptr;
  ink::AudioSource* refusedAudio = nullptr;

 private:
  ink::AudioSource* sound(ink::GameObject* parent, const char* name, const char* clip, bool on,
                          bool loop = false) {
    ink::GameObject* o = scene().createObject(name, parent);
    auto* s = o->addComponent<ink::AudioSource>();
    s->loop = loop;
    s->setClip(clip);
    s->setEnabled(on);
    return s;
  }

  ink::Text* label(ink::GameObject* parent, const char* name, const char* text) {
    auto* t = scene().createObject(name, parent)->addComponent<ink::Text>();
    t->text = text;
    return t;
  }

  void build() {
    engine().openEmptyScene("Play", 2);
    ink::Scene& s = scene();

    ink::GameObject* camera = s.createObject("Main Camera");
    camera->tag = "MainCamera";
    camera->addComponent<ink::Camera>();

    root = s.createObject(options_.rootName);

    ground = s.createObject("Ground", root);
    ground->setLayer(kBlockingLayer);
    ground->transform().setLocalPosition({0, -4.5f});
    ground->addComponent<ink::BoxCollider2D>()->setSize({20, 1});

    wall = s.createObject("Wall", root);
    wall->setLayer(kBlockingLayer);
    wall->transform().setLocalPosition({5, 0});
    wall->addComponent<ink::BoxCollider2D>()->setSize({2, 2});

    box = s.createObject("Box", root);
    box->transform().setLocalPosition({options_.boxAt.x, options_.boxAt.y});
    boxBody = box->addComponent<ink::Rigidbody2D>();
    box->addComponent<ink::BoxCollider2D>()->setSize({0.8f, 0.8f});
    boxCheck = s.createObject("BoxCheck", box);
    boxCheck->tag = "BoxCheck";
    boxCheck->addComponent<ink::BoxCollider2D>()->setSize({0.4f, 0.4f});

    targetObject = s.createObject("Target", root);
    targetObject->transform().setLocalPosition({3, -3.5f});
    auto* zone = targetObject->addComponent<ink::BoxCollider2D>();
    zone->setSize({2, 1});
    zone->setTrigger(true);
    target = targetObject->addComponent<Target>();

    if (options_.withMainUI) buildMainUI();

    phaoHoa = s.createObject("Phao Hoa", root);

    drawObject = s.createObject("Draw Line", root);
    pen = s.createObject("Pen", drawObject);
    pen->tag = "Pen";
    pen->setLayer(kPenLayer);
    pen->transform().setLocalPosition({0, 3});
    penBody = pen->addComponent<ink::Rigidbody2D>();
    penBody->setGravityScale(0);
    penCircle = pen->addComponent<ink::CircleCollider2D>();
    penCircle->setRadius(0.3f);  // the controller sets 0.05 at start
    penCircle->setTrigger(true);

    draw = drawObject->addComponent<DrawLine>();
    draw->linePointsMinDistance = options_.linePointsMinDistance;
    draw->circle = penCircle;
    draw->pen = pen;
    draw->speed = 50;
    draw->penRb = penBody;
    draw->layer = ink::LayerMask::of({kBlockingLayer});
    feedback = s.createObject("Ink Feedback", drawObject)->addComponent<InkFeedback>();
    draw->feedback = feedback;
    refusedAudio = sound(drawObject, "Refused", "no", true);
    refusedAudio->playOnAwake = false;
    draw->refusedAudio = refusedAudio;
  }

  void buildMainUI() {
    ink::Scene& s = scene();
    mainUI = s.createObject("MainUI", root);
    star1 = s.createObject("Star1", mainUI);
    star2 = s.createObject("Star2", mainUI);
    star3 = s.createObject("Star3", mainUI);
    countLineLabel = label(mainUI, "CountLine", "");
    showDuocVeLabel = label(mainUI, "ShowDuocVe", "");
    countTimeLabel = label(mainUI, "CountTime", "3");
    countTimeLabel->setEnabled(false);
    hand = s.createObject("Hand", mainUI);
    hand->setActive(false);
    blockUI = s.createObject("BlockUI", mainUI);
    blockUI->setActive(false);
    winGame = s.createObject("WinGame", mainUI);
    winGame->setActive(false);
    inkNote = s.createObject("InkNote", mainUI);
    drawingAudio = sound(mainUI, "DrawingAudio", "scratch", false, true);
    countTimeAudio = sound(mainUI, "CountTimeAudio", "tick", false, true);
    fireWork = sound(mainUI, "FireWork", "crackle", true);
    fireWork->playOnAwake = false;
    musicWin = sound(mainUI, "MusicWin", "jingle", true);
    musicWin->playOnAwake = false;
    musicIngame = sound(mainUI, "MusicIngame", "music", true, true);

    ui = mainUI->addComponent<UIControl>();
    ui->setupStar = options_.setupStar;
    ui->star1 = star1;
    ui->star2 = star2;
    ui->star3 = star3;
    ui->countLine = countLineLabel;
    ui->showDuocVe = showDuocVeLabel;
    ui->drawingAudio = drawingAudio;
    ui->blockUI = blockUI;
    ui->rate = 1000;  // no hand prompt unless a test asks for one
    ui->hand = hand;
    ui->inkNote = inkNote;

    CountdownGC* controller = nullptr;
    if (options_.collectWood) {
      controller = woodGC = mainUI->addComponent<CollectWoodGC>();
      woodAudios = s.createObject("Wood Audios", root);
      for (const char* clip : {"knock", "knock", "knock"}) {
        ink::AudioSource* knock = sound(woodAudios, clip, clip, true);
        knock->playOnAwake = false;
      }
    } else {
      controller = gc = mainUI->addComponent<BasicModeGC>();
    }
    controller->winGame = winGame;
    controller->countTime = countTimeLabel;
    controller->countTimeAudio = countTimeAudio;
    controller->fireWork = fireWork;
    controller->musicWin = musicWin;
    controller->musicIngame = musicIngame;
  }

  LevelOptions options_;
  ink::testing::TempDir resources_;
  std::unique_ptr<ink::testing::Harness> harness_;
};

inline void expectVecNear(ink::Vec2 a, ink::Vec2 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

}  // namespace inkfall::testing
