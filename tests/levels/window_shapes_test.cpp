// Every screen at the window shapes players have: a phone held upright (720 x 1280), a wide
// phone (1170 x 540), and 16:9 at 1280 x 720, 1920 x 1080 and 2560 x 1440. Checked by regions of
// the rendered frame (the paper reaches the window's edges, no bars) and by where the controls
// land (inside the window, at least 44 points to touch). With INKFALL_SCREENS_DIR set, each
// look is also written there as a PNG (the screenshots in docs/screens come from here).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "drawing/draw_line.h"
#include "drawing/ink_feedback.h"
#include "menus/select_mode.h"
#include "menus/swipe_menu.h"
#include "platform/core/camera.h"
#include "platform/core/input.h"
#include "platform/core/scene.h"
#include "platform/render/render_sdl.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_keys.h"
#include "play/level_proof.h"
#include "play/pause_menu.h"
#include "support/data_copy.h"
#include "support/harness.h"

namespace inkfall {
namespace {

using ink::Color;
using ink::Vec2;

struct Shape {
  int w, h;
  std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

void keep(const ink::Pixels& img, const std::string& name) {
  if (const char* dir = std::getenv("INKFALL_SCREENS_DIR"))
    img.save(std::string(dir) + "/" + name + ".png");
}

// The paper or a faint rule on it: light and warm, nothing like the dark bars.
::testing::AssertionResult paperAt(const ink::Pixels& img, Vec2 p) {
  Color c = img.at(int(p.x), int(p.y));
  if (c.r > 0.78f && c.g > 0.78f && c.b > 0.78f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << "): rgb("
                                       << int(c.r * 255) << ", " << int(c.g * 255) << ", "
                                       << int(c.b * 255) << ") is not paper";
}

::testing::AssertionResult inside(const ink::Rect& r, Vec2 screen, const std::string& what) {
  if (r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= screen.x + 0.5f && r.y + r.h <= screen.y + 0.5f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " at (" << r.x << ", " << r.y << ") " << r.w
                                       << " x " << r.h << " leaves the window";
}

// A button takes a press 21 pixels (half of a 44-point target, less a rounding pixel) from
// its centre in every direction.
::testing::AssertionResult touchable(ink::Button& b) {
  ink::UILayout l = b.layout();
  Vec2 c = l.screenCenter();
  for (Vec2 d : {Vec2{21, 0}, Vec2{-21, 0}, Vec2{0, 21}, Vec2{0, -21}})
    if (!b.hitTest(l.toLocal(c + d), l))
      return ::testing::AssertionFailure() << b.gameObject().name << " misses a press at "
                                           << d.x << ", " << d.y << " from its centre";
  return ::testing::AssertionSuccess();
}

class WindowShapes : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override {
    std::string err;
    auto r = ink::SdlRenderer::offscreen({float(GetParam().w), float(GetParam().h)}, &err);
    ASSERT_TRUE(r) << err;
    renderer = r.get();
    h.engine().setRenderer(std::move(r));
    renderer->setCapture(true);
  }
  Vec2 screen() const { return {float(GetParam().w), float(GetParam().h)}; }
  void open(const std::string& scene, int frames) {
    const ink::SceneInfo* info = h.engine().sceneInfo(scene);
    ASSERT_NE(info, nullptr);
    std::string err;
    ASSERT_TRUE(h.engine().openScene(*info, &err)) << err;
    h.run(frames);
  }
  ink::Pixels frame(const std::string& name) {
    h.run(1);
    ink::Pixels img = renderer->lastFrame();
    keep(img, name + "-" + GetParam().name());
    return img;
  }
  void tap(ink::Key key) {
    h.engine().input().keyDown(key);
    h.run(1);
    h.engine().input().keyUp(key);
    h.run(1);
  }
  void expectButtonsFitAndCanBeTouched();
  void expectCard(const ink::Pixels& img, ink::GameObject* card);
  // The paper at the middle of each edge of the window, a few pixels in.
  void expectPaperAtTheEdges(const ink::Pixels& img, bool bottom = true) {
    Vec2 s = screen();
    EXPECT_TRUE(paperAt(img, {4, s.y * 0.45f}));
    EXPECT_TRUE(paperAt(img, {s.x - 4, s.y * 0.45f}));
    EXPECT_TRUE(paperAt(img, {s.x * 0.5f, 4}));
    if (bottom) EXPECT_TRUE(paperAt(img, {s.x * 0.5f, s.y - 4}));
  }

  ink::testing::DataCopy data{/*everyLevel=*/true};
  ink::testing::Harness h{true, data.path()};
  ink::SdlRenderer* renderer = nullptr;
};

TEST_P(WindowShapes, TheLevelIsOnPaperToTheWindowsEdgesAndItsControlsFitAndCanBeTouched) {
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  h.run(30);
  ink::Pixels img = frame("level");
  Vec2 s = screen();
  ink::Camera* cam = h.engine().mainCamera();
  ASSERT_NE(cam, nullptr);
  ink::Rect view = cam->viewport(s);
  // Past the 16:9 view there is paper, not bars: above it on a tall window, beside it on a
  // wide one.
  if (view.y > 8) EXPECT_TRUE(paperAt(img, {s.x * 0.7f, view.y * 0.5f}));
  if (view.x > 8) {
    EXPECT_TRUE(paperAt(img, {view.x * 0.5f, s.y * 0.4f}));
    EXPECT_TRUE(paperAt(img, {s.x - view.x * 0.5f, s.y * 0.4f}));
  }
  EXPECT_LE(view.y + view.h, s.y + 0.5f);
  EXPECT_GE(view.y + view.h, s.y - 0.5f) << "the level stands on the window's floor";

  ink::GameObject* hud = h.find("MainUI");
  ASSERT_NE(hud, nullptr);
  for (const char* path : {"Top/Home", "Top/Restart", "Top/Hint Button"}) {
    SCOPED_TRACE(path);
    ink::Button* b = hud->findChild(path)->getComponent<ink::Button>();
    ink::Rect r = b->layout().screenBounds();
    EXPECT_TRUE(inside(r, s, path));
    EXPECT_GE(std::min(r.w, r.h), 43.5f) << "drawn at least 44 points";
    EXPECT_TRUE(touchable(*b));
  }
  // The fireworks burst inside the window, whatever its shape.
  ink::GameObject* fireworks = hud->findChild("Phao Hoa");
  ASSERT_NE(fireworks, nullptr);
  for (auto& burst : fireworks->children()) {
    Vec2 c = ink::layoutOf(*burst, s).screenCenter();
    EXPECT_TRUE(c.x > 0 && c.y > 0 && c.x < s.x && c.y < s.y) << burst->name;
  }

  // The pause panel fits too, its buttons inside the window.
  tap(ink::Key::Escape);
  ink::GameObject* panel = h.find("Pause UI")->findChild("Panel");
  ASSERT_TRUE(panel->activeInHierarchy());
  h.run(30);  // its card has popped up
  ink::Pixels paused = frame("level-paused");
  for (const char* name : {"Resume", "Restart", "Levels", "Home"}) {
    ink::Button* b = panel->findChild(std::string("Card/") + name)->getComponent<ink::Button>();
    EXPECT_TRUE(inside(b->layout().screenBounds(), s, name));
    EXPECT_TRUE(touchable(*b));
  }
  // Left of its label, inside the pill: the Resume pill's green (#7bc8a4).
  ink::Rect pill = panel->findChild("Card/Resume")->getComponent<ink::Button>()->layout().screenBounds();
  Color c = paused.at(int(pill.x + pill.w * 0.12f), int(pill.y + pill.h * 0.5f));
  EXPECT_NEAR(c.r, 0x7b / 255.f, 0.05f);
  EXPECT_NEAR(c.g, 0xc8 / 255.f, 0.05f);
  EXPECT_NEAR(c.b, 0xa4 / 255.f, 0.05f);
}

TEST_P(WindowShapes, MenusFillTheWindowWithPaperAndEveryButtonCanBeTouched) {
  struct Screen {
    const char* scene;
    int frames;  // the start button comes out after its box has turned, about 2.2 s
  };
  for (Screen screenOf : {Screen{"Start", 140}, Screen{"Home", 30}, Screen{"Basic Mode", 30}}) {
    const char* scene = screenOf.scene;
    SCOPED_TRACE(scene);
    open(scene, screenOf.frames);
    ink::Pixels img = frame(std::string(scene) == "Basic Mode" ? "basic-mode" : scene);
    expectPaperAtTheEdges(img, std::string(scene) != "Home");  // Home's pen pill sits low
    expectButtonsFitAndCanBeTouched();
  }
}

// Every button the keyboard can reach now (the open panel's, or the screen's) lies inside the
// window, takes a press across a 44-point target and covers no other.
void WindowShapes::expectButtonsFitAndCanBeTouched() {
  std::vector<ink::Button*> buttons = ink::KeyboardFocus::of(h.engine()).candidates();
  EXPECT_FALSE(buttons.empty());
  for (size_t i = 0; i < buttons.size(); ++i) {
    ink::Button* b = buttons[i];
    SCOPED_TRACE(b->gameObject().name);
    EXPECT_TRUE(touchable(*b));
    ink::Rect r = b->layout().screenBounds();
    EXPECT_TRUE(inside(r, screen(), b->gameObject().name));
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      ink::Rect o = buttons[j]->layout().screenBounds();
      bool apart = r.x + r.w <= o.x + 1 || o.x + o.w <= r.x + 1 || r.y + r.h <= o.y + 1 ||
                   o.y + o.h <= r.y + 1;
      EXPECT_TRUE(apart) << "covers " << buttons[j]->gameObject().name;
    }
  }
}

// A panel's card: whole inside the window and centred across it, its face (just inside its
// left edge) white, the screen behind it dimmed.
void WindowShapes::expectCard(const ink::Pixels& img, ink::GameObject* card) {
  ASSERT_NE(card, nullptr);
  ink::Rect r = ink::layoutOf(*card).screenBounds();
  Vec2 s = screen();
  EXPECT_TRUE(inside(r, s, card->name));
  EXPECT_NEAR(r.x + r.w / 2, s.x / 2, 2) << "the card is centred across the window";
  EXPECT_GT(img.at(int(r.x + 14), int(r.y + r.h / 2)).r, 0.97f) << "the card's face";
  EXPECT_LT(img.at(6, int(s.y) - 6).r, 0.85f) << "the screen behind the card is dimmed";
}

// The window pixel at `p` is `hex` (#rrggbb) within a few steps a channel.
::testing::AssertionResult colourAt(const ink::Pixels& img, Vec2 p, uint32_t hex) {
  Color c = img.at(int(p.x), int(p.y));
  float want[3] = {float((hex >> 16) & 255) / 255, float((hex >> 8) & 255) / 255,
                   float(hex & 255) / 255};
  float got[3] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > 0.06f)
      return ::testing::AssertionFailure() << "at (" << p.x << ", " << p.y << "): rgb("
                                           << int(c.r * 255) << ", " << int(c.g * 255) << ", "
                                           << int(c.b * 255) << "), expected #" << std::hex
                                           << hex;
  return ::testing::AssertionSuccess();
}

// Left of a pill's label, inside the pill: its own colour.
Vec2 pillFace(ink::GameObject* pill) {
  ink::Rect r = ink::layoutOf(*pill).screenBounds();
  return {r.x + r.w * 0.12f, r.y + r.h * 0.5f};
}

TEST_P(WindowShapes, TheLevelCompleteCardWithItsPenMeterAndTheRatingCardFitTheWindow) {
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  h.run(10);
  ink::GameObject* win = h.find("MainUI")->findChild("WinPanel");
  ASSERT_NE(win, nullptr);
  win->setActive(true);
  h.run(90);  // the card has popped, the stars and the meter have run
  ink::Pixels img = frame("level-complete");
  ink::GameObject* card = win->findChild("Card");
  expectCard(img, card);
  EXPECT_TRUE(colourAt(img, pillFace(card->findChild("Ribbon")), 0xf28c6b)) << "the ribbon";
  EXPECT_TRUE(colourAt(img, pillFace(card->findChild("Buttons/Next")), 0x7bc8a4)) << "Next";
  // The next pen's meter shows, inside the card with its caption and its share.
  ink::Rect cardBox = ink::layoutOf(*card).screenBounds();
  ink::GameObject* meter = nullptr;
  for (auto& m : card->findChild("Pen Meters")->children())
    if (m->activeInHierarchy()) meter = m.get();
  ASSERT_NE(meter, nullptr) << "no pen meter shows";
  for (const char* part : {"", "Bar/Next", "Bar/Claim"}) {
    SCOPED_TRACE(part);
    ink::GameObject* o = *part ? meter->findChild(part) : meter;
    ASSERT_NE(o, nullptr);
    ink::Rect r = ink::layoutOf(*o).screenBounds();
    EXPECT_TRUE(inside({r.x - cardBox.x, r.y - cardBox.y, r.w, r.h}, {cardBox.w, cardBox.h},
                       o->name));
  }
  expectButtonsFitAndCanBeTouched();

  // A full meter: the next pen is offered for free over a dark backdrop, its claim button
  // inside the window.
  h.prefs().setInt("PenLoad", 100);
  LevelRun again(h.engine(), 1);
  ASSERT_TRUE(again.ok()) << again.error();
  h.run(10);
  win = h.find("MainUI")->findChild("WinPanel");
  win->setActive(true);
  h.run(140);  // the meter's wait, then the claim pops up
  ink::Pixels offer = frame("level-complete-free-pen");
  ink::GameObject* claim = nullptr;
  for (auto& m : win->findChild("Card/Pen Meters")->children())
    if (m->activeInHierarchy()) claim = m->findChild("Claim/Button");
  ASSERT_TRUE(claim && claim->activeInHierarchy()) << "no free pen offered";
  ink::Rect button = ink::layoutOf(*claim).screenBounds();
  EXPECT_TRUE(inside(button, screen(), "the claim button"));
  EXPECT_NEAR(button.x + button.w / 2, screen().x / 2, 2) << "the claim button is centred";
  for (Vec2 corner : {Vec2{6, 6}, Vec2{screen().x - 6, screen().y - 6}})
    EXPECT_LT(offer.at(int(corner.x), int(corner.y)).r, 0.3f) << "the backdrop reaches the corners";
  expectButtonsFitAndCanBeTouched();

  // Five wins without a rating: the next level opens with the rating card over it.
  h.prefs().setInt("ShowRate", 5);
  h.prefs().setInt("Rate", 0);
  LevelRun next(h.engine(), 2);
  ASSERT_TRUE(next.ok()) << next.error();
  h.run(40);
  ink::Pixels rate = frame("rating");
  ink::GameObject* panel = h.find("Rate UI")->findChild("Panel");
  ASSERT_TRUE(panel && panel->activeInHierarchy());
  expectCard(rate, panel->findChild("Card"));
  EXPECT_TRUE(colourAt(rate, pillFace(panel->findChild("Card/Rate")), 0xf28c6b)) << "Rate";
  expectButtonsFitAndCanBeTouched();
}

TEST_P(WindowShapes, ThePenShopTheOtherModesAndTheQuitPromptFitTheWindow) {
  Vec2 s = screen();
  for (const char* scene : {"Pen Shop", "Collect Wood", "Water Mode", "Space Mode"}) {
    SCOPED_TRACE(scene);
    open(scene, 40);
    std::string shot = scene;
    for (char& c : shot) c = c == ' ' ? '-' : char(std::tolower(c));
    ink::Pixels img = frame(shot);
    // The shop's neighbouring pens peek in at the sides.
    if (std::string(scene) == "Pen Shop") {
      EXPECT_TRUE(paperAt(img, {s.x * 0.5f, 4}));
      EXPECT_TRUE(paperAt(img, {s.x * 0.5f, s.y - 4}));
    } else {
      expectPaperAtTheEdges(img);
    }
    expectButtonsFitAndCanBeTouched();
  }

  open("Start", 140);
  tap(ink::Key::Escape);
  h.run(20);
  ink::Pixels quit = frame("quit-prompt");
  ink::GameObject* prompt = h.find("Canvas/Quit");
  ASSERT_TRUE(prompt && prompt->activeInHierarchy());
  expectCard(quit, prompt->findChild("Card"));
  EXPECT_TRUE(colourAt(quit, pillFace(prompt->findChild("Card/Stay")), 0x7bc8a4)) << "Stay";
  expectButtonsFitAndCanBeTouched();
}

// With the level files after 35 taken away, the basic selection's third page (levels 31 to 45)
// and the modes without levels say "coming soon", inside their buttons and cards.
TEST_P(WindowShapes, ComingSoonButtonsAndCardsFitTheWindow) {
  for (int level = 36; level <= 150; ++level) data.removeLevel(level);
  open("Basic Mode", 5);
  SwipeMenu* pages = h.find("Canvas/Scroll View/Content")->getComponent<SwipeMenu>();
  ASSERT_NE(pages, nullptr);
  pages->NextPage();
  pages->NextPage();
  h.run(90);
  ink::Pixels img = frame("basic-mode-coming-soon");
  for (const char* name : {"Button 35", "Button 36", "Button 45"}) {
    SCOPED_TRACE(name);
    ink::GameObject* b = h.find(std::string("Canvas/Scroll View/Content/Page 3/") + name);
    ASSERT_NE(b, nullptr);
    ink::Rect r = ink::layoutOf(*b).screenBounds();
    EXPECT_TRUE(inside(r, screen(), name));
    EXPECT_EQ(b->findChild("Soon")->activeSelf(), std::string(name) != "Button 35");
    // The button's white face just inside its left edge.
    EXPECT_GT(img.at(int(r.x + 6), int(r.y + r.h / 2)).r, 0.93f);
  }
  expectButtonsFitAndCanBeTouched();

  open("Home", 5);
  SelectMode* cards = h.find("Canvas/Modes/Strip")->getComponent<SelectMode>();
  cards->NextPage();
  cards->NextPage();
  h.run(120);
  frame("home-coming-soon");
  ink::GameObject* water = h.find("Canvas/Modes/Strip/Water");
  ASSERT_NE(water, nullptr);
  ink::Rect card = ink::layoutOf(*water).screenBounds();
  EXPECT_TRUE(inside(card, screen(), "the water card"));
  EXPECT_NEAR(card.x + card.w / 2, screen().x / 2, 2) << "the water card is centred";
  ink::Rect label = ink::layoutOf(*water->findChild("Levels")).screenBounds();
  EXPECT_TRUE(inside({label.x - card.x, label.y - card.y, label.w, label.h}, {card.w, card.h},
                     "coming soon"));
  expectButtonsFitAndCanBeTouched();
}

// The answers the game gives, photographed at 1280 x 720 and found by their colours.
class Answers : public WindowShapes {};

// How many pixels of the box around `at` (half-size `r`) pass `test`.
template <class F>
int count(const ink::Pixels& img, Vec2 at, int r, F test) {
  int n = 0;
  for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
    for (int x = int(at.x) - r; x <= int(at.x) + r; ++x) n += test(img.at(x, y));
  return n;
}

bool red(Color c) { return c.r > 0.7f && c.r - c.g > 0.3f && c.r - c.b > 0.3f; }
bool blue(Color c) { return c.b > 0.7f && c.b - c.r > 0.25f; }
bool dark(Color c) { return c.r < 0.4f && c.g < 0.4f && c.b < 0.45f; }

TEST_P(Answers, RefusedPressGhostSegmentLockedTapFocusRingAndQuitPrompt) {
  // A press inside the ground: the red mark at the finger.
  LevelRun run(h.engine(), 1);
  ASSERT_TRUE(run.ok()) << run.error();
  h.run(10);
  Vec2 press = h.toScreen({2, -4.9f});
  h.pressAt(h.engine().time().frame + 1, press);
  h.run(4);
  ink::Pixels img = frame("answer-refused-press");
  EXPECT_GT(count(img, press, 20, red), 30) << "the refusal mark";
  h.releaseAt(h.engine().time().frame + 1, press);
  h.run(40);

  // A stroke pulled into the shelf: the ghost from the held pen to the finger.
  uint64_t f = h.engine().time().frame + 1;
  h.pressAt(f, h.toScreen({1, -2.8f}));
  for (int i = 1; i <= 30; ++i) h.moveAt(f + i, h.toScreen({1 - 0.24f * float(i), -2.8f}));
  h.run(40);
  ink::Pixels ghost = frame("answer-ghost-segment");
  DrawLine* draw = h.find("Draw Line")->getComponent<DrawLine>();
  ASSERT_TRUE(draw->feedback->ghostShowing());
  Vec2 mid = h.toScreen((draw->feedback->ghostFrom() + draw->feedback->ghostTo()) * 0.5f);
  auto muted = [](Color c) { return c.r < 0.75f && std::abs(c.r - c.b) < 0.12f && c.g < 0.72f; };
  EXPECT_GT(count(ghost, mid, 30, muted), 20) << "the dashed ghost over the shelf";
  h.releaseAt(h.engine().time().frame + 1, h.toScreen({-8.2f, -2.8f}));
  h.run(2);

  // Home: a tap on the closed collect-wood lock says what is missing.
  for (int n = 1; n <= 6; ++n) h.prefs().setInt("M1StarLevel" + std::to_string(n), 3);
  open("Home", 5);
  SelectMode* cards = h.find("Canvas/Modes/Strip")->getComponent<SelectMode>();
  cards->NextPage();
  h.run(120);
  ink::GameObject* lock = h.find("Canvas/Modes/Strip/Collect Wood/Lock");
  Vec2 at = ink::layoutOf(*lock).screenCenter();
  h.pressAt(h.engine().time().frame + 1, at);
  h.releaseAt(h.engine().time().frame + 2, at);
  h.run(12);
  ink::Pixels tapped = frame("answer-locked-card");
  ink::GameObject* need = h.find("Canvas/Locked Note");
  ASSERT_NE(need, nullptr);
  EXPECT_EQ(need->findChild("Label")->getComponent<ink::Text>()->text, "12 more stars needed");
  ink::Rect pill = ink::layoutOf(*need).screenBounds();
  EXPECT_TRUE(dark(tapped.at(int(pill.x + 8), int(pill.y + pill.h / 2)))) << "the note's pill";

  // The keyboard's focus ring, once an arrow has been pressed.
  tap(ink::Key::Left);
  h.run(1);
  ink::Pixels ring = frame("answer-focus-ring");
  ink::Button* focused = ink::KeyboardFocus::of(h.engine()).focused();
  ASSERT_NE(focused, nullptr);
  ink::Rect fb = focused->layout().screenBounds();
  EXPECT_GT(count(ring, {fb.x + fb.w / 2, fb.y - 4}, 6, blue), 8) << "the ring over the top edge";

  // Escape on the start screen asks first.
  open("Start", 140);
  tap(ink::Key::Escape);
  h.run(20);
  ink::Pixels quit = frame("answer-quit-prompt");
  ink::GameObject* card = h.find("Canvas/Quit/Card");
  ASSERT_NE(card, nullptr);
  Vec2 c = ink::layoutOf(*card).screenCenter();
  EXPECT_GT(quit.at(int(c.x), int(c.y)).r, 0.97f) << "the prompt's white card";
  EXPECT_LT(quit.at(20, 20).r, 0.8f) << "the screen behind it is dimmed";
}

INSTANTIATE_TEST_SUITE_P(Desktop, Answers, ::testing::Values(Shape{1280, 720}),
                         [](const auto& info) { return info.param.name(); });

INSTANTIATE_TEST_SUITE_P(FiveShapes, WindowShapes,
                         ::testing::Values(Shape{720, 1280}, Shape{1170, 540}, Shape{1280, 720},
                                           Shape{1920, 1080}, Shape{2560, 1440}),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace inkfall
