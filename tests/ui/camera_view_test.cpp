// A camera view inset shows the world as its own camera sees it, inside its rectangle only.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/render_sdl.h"
#include "platform/render/shapes.h"
#include "platform/ui/ui_camera_view.h"
#include "platform/ui/ui_controls.h"
#include "support/harness.h"

namespace ink {
namespace {

const Color kPaper = Color::rgba8(246, 240, 228);
const Color kInsetPaper = Color::rgba8(200, 230, 205);
const Color kRed = Color::rgba8(220, 40, 40);

bool near(Color a, Color b, float tol = 0.04f) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class Inset : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = SdlRenderer::offscreen({1280, 720});
    ASSERT_TRUE(r);
    renderer = r.get();
    h.engine().setRenderer(std::move(r));
    h.engine().openEmptyScene("Inset");
    GameObject* main = h.scene().createObject("Main Camera");
    main->tag = "MainCamera";
    main->addComponent<Camera>()->backgroundColor = kPaper;

    // A small red square at (6, 3): 0.4 units, so 29 pixels in the main view.
    auto* square = h.scene().createObject("Square")->addComponent<ShapeRenderer>();
    square->transform().setPosition(Vec2{6, 3});
    square->size = {0.4f, 0.4f};
    square->color = kRed;

    // The second camera over the square, 2 units high (90 pixels a unit in a 320 x 180 inset).
    miniObject = h.scene().createObject("MiniCam");
    miniObject->transform().setPosition(Vec3{6, 3, -10});
    mini = miniObject->addComponent<Camera>();
    mini->orthographicSize = 1;
    mini->backgroundColor = kInsetPaper;

    GameObject* canvas = h.scene().createObject("Canvas");
    canvas->addComponent<UICanvas>();
    GameObject* inset = h.scene().createObject("Inset", canvas);
    addRect(*inset, {0, 0}, {320, 180}, {20, 20}, {0, 0});
    view = inset->addComponent<CameraView>();
    view->camera = mini;
  }
  Pixels frame() {
    h.run(1);
    Pixels img = renderer->readPixels();
    if (const char* dir = std::getenv("INKFALL_TEST_PNG"))
      img.save(std::string(dir) + "/camera_view.png");
    return img;
  }

  testing::Harness h{false};
  SdlRenderer* renderer = nullptr;
  GameObject* miniObject = nullptr;
  Camera* mini = nullptr;
  CameraView* view = nullptr;
};

TEST_F(Inset, ShowsItsCamerasCloseUpInsideItsRectangle) {
  Pixels img = frame();
  // The inset: its camera's paper, the square magnified on its centre (36 pixels wide).
  EXPECT_TRUE(near(img.at(180, 110), kRed));
  EXPECT_TRUE(near(img.at(180 + 15, 110 - 15), kRed));
  EXPECT_TRUE(near(img.at(180 + 24, 110), kInsetPaper));
  EXPECT_TRUE(near(img.at(30, 30), kInsetPaper));
  EXPECT_TRUE(near(img.at(330, 190), kInsetPaper)) << "last pixel inside the inset";
  // Outside it the main view goes on as usual, the square at its own size.
  EXPECT_TRUE(near(img.at(345, 100), kPaper));
  EXPECT_TRUE(near(img.at(1072, 144), kRed));
  EXPECT_TRUE(near(img.at(1072 + 20, 144), kPaper));

  // The camera moves: the square leaves the inset's centre.
  miniObject->transform().setPosition(Vec3{7, 3, -10});
  img = frame();
  EXPECT_TRUE(near(img.at(180, 110), kInsetPaper));
  EXPECT_TRUE(near(img.at(180 - 90, 110), kRed)) << "one unit left of the centre";
}

TEST_F(Inset, DrawsNothingWithoutALiveCameraAndCloseHidesIt) {
  miniObject->setActive(false);
  Pixels img = frame();
  EXPECT_TRUE(near(img.at(180, 110), kPaper)) << "no camera, no picture";
  miniObject->setActive(true);
  view->Close();
  EXPECT_FALSE(view->gameObject().activeSelf());
  img = frame();
  EXPECT_TRUE(near(img.at(180, 110), kPaper));
}

}  // namespace
}  // namespace ink
