// SDL events into the engine's input: window points to renderer pixels (HiDPI), finger
// fractions to pixels with SDL's finger ids, keys by name, and no double from touch-as-mouse.
#include "platform/io/window.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/input.h"

#include <string>
#include <vector>

namespace ink {
namespace {

// The braces zero every field not set here. A `which` of 0 stands for an ordinary mouse, so a test
// has to pass SDL_TOUCH_MOUSEID to get a touch-made click.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  e.button.which = which;
  return e;
}

// `x` and `y` are fractions of the window from 0 to 1, as SDL reports touches, not pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// The modifier state stays zero; a test that needs Alt sets `keysym.mod` on the returned event.
SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(WindowEvents, MouseIsScaledToRendererPixels) {
  Input in;
  const Vec2 hiDpi{2, 2}, output{2560, 1440};
  // The scale is applied per axis: 100 * 2 = 200 and 50 * 2 = 100.
  EXPECT_TRUE(feedEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50), in, hiDpi, output));
  // Fed events show up in the pressed, released and position queries once `beginFrame` has run, so
  // each check follows one.
  in.beginFrame();
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_EQ(in.pointerPosition(), (Vec2{200, 100}));
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 300;
  move.motion.y = 200;
  // The move and the release land in the same frame, and the position read with the release is 300
  // * 2 = 600, 200 * 2 = 400.
  feedEvent(move, in, hiDpi, output);
  feedEvent(mouseButton(SDL_MOUSEBUTTONUP, 300, 200), in, hiDpi, output);
  in.beginFrame();
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_EQ(in.pointerPosition(), (Vec2{600, 400}));
}

TEST(WindowEvents, OtherButtonsAndTouchMiceAreIgnored) {
  Input in;
  EXPECT_FALSE(feedEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT), in, {1, 1},
                         {1280, 720}));
  // This is a left press, so only its `which` value can be the reason for the refusal.
  EXPECT_FALSE(
      feedEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), in,
                {1, 1}, {1280, 720}));
  in.beginFrame();
  EXPECT_FALSE(in.pointerPressed());
  EXPECT_FALSE(in.pointerHeld());
}

TEST(WindowEvents, FingersKeepTheirIdsAndLandInPixels) {
  Input in;
  const Vec2 output{1280, 720};
  // 0.5 * 1280 = 640 and 0.25 * 720 = 180. These fractions are exact in binary, which lets the
  // positions be compared with EXPECT_EQ.
  feedEvent(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), in, {1, 1}, output);
  feedEvent(finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f), in, {1, 1}, output);
  in.beginFrame();
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.pointerPosition(), (Vec2{640, 180}));  // the first finger leads
  // Were this finger followed, the pointer would go to about (1152, 648).
  feedEvent(finger(SDL_FINGERMOTION, 78, 0.9f, 0.9f), in, {1, 1}, output);  // not the leader
  feedEvent(finger(SDL_FINGERMOTION, 77, 0.25f, 0.5f), in, {1, 1}, output);
  in.beginFrame();
  EXPECT_EQ(in.pointerPosition(), (Vec2{320, 360}));
  // Finger 78 is still down here; lifting the leading finger is enough to report a release.
  feedEvent(finger(SDL_FINGERUP, 77, 0.25f, 0.5f), in, {1, 1}, output);
  in.beginFrame();
  EXPECT_TRUE(in.pointerReleased());
}

TEST(WindowEvents, KeysByNameAndRepeatsSkipped) {
  struct Case {
    SDL_Keycode code;
    Key key;
  };
  // Both shift keys share one Key, and a code with no counterpart, such as F5, must give
  // Key::Unknown.
  const Case cases[] = {
      {SDLK_a, Key::A},           {SDLK_s, Key::S},         {SDLK_z, Key::Z},
      {SDLK_LEFT, Key::Left},     {SDLK_RIGHT, Key::Right}, {SDLK_UP, Key::Up},
      {SDLK_DOWN, Key::Down},     {SDLK_SPACE, Key::Space}, {SDLK_RETURN, Key::Enter},
      {SDLK_ESCAPE, Key::Escape}, {SDLK_F11, Key::F11},     {SDLK_TAB, Key::Tab},
      {SDLK_LSHIFT, Key::Shift},  {SDLK_RSHIFT, Key::Shift}, {SDLK_F5, Key::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(keyFromSdl(c.code), c.key) << SDL_GetKeyName(c.code);

  Input in;
  feedEvent(key(SDL_KEYDOWN, SDLK_LEFT), in, {1, 1}, {1280, 720});
  in.beginFrame();
  EXPECT_TRUE(in.keyPressed(Key::Left));
  // A repeat keeps the key held but must not count as a new press, or holding a key would fire its
  // action again and again.
  feedEvent(key(SDL_KEYDOWN, SDLK_LEFT, /*repeat=*/true), in, {1, 1}, {1280, 720});
  in.beginFrame();
  EXPECT_TRUE(in.key(Key::Left));
  EXPECT_FALSE(in.keyPressed(Key::Left));
  feedEvent(key(SDL_KEYUP, SDLK_LEFT), in, {1, 1}, {1280, 720});
  in.beginFrame();
  EXPECT_TRUE(in.keyReleased(Key::Left));
  EXPECT_FALSE(in.key(Key::Left));
}

TEST(WindowEvents, FocusLossReleasesWhatIsHeld) {
  Input in;
  in.mouseDown({10, 10});
  in.keyDown(Key::Left);
  in.beginFrame();
  ASSERT_TRUE(in.pointerHeld());
  // The move comes after the last `beginFrame`, so the release caused by the focus loss must carry
  // (40, 30) and not the press point (10, 10).
  in.mouseMove({40, 30});
  in.loseFocus();
  in.beginFrame();
  EXPECT_TRUE(in.focusLost());
  EXPECT_TRUE(in.pointerReleased()) << "a stroke in progress ends where the pointer was";
  EXPECT_EQ(in.pointerPosition(), (Vec2{40, 30}));
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_TRUE(in.keyReleased(Key::Left));
  EXPECT_FALSE(in.key(Key::Left));
  // Focus loss and release are reported for one frame only; a further frame without events clears
  // both.
  in.beginFrame();
  EXPECT_FALSE(in.focusLost());
  EXPECT_FALSE(in.pointerReleased());
}

// F11 and Alt+Enter switch full screen and report it (the executable stores the choice); the
// Enter of Alt+Enter is the window's, not the game's.
TEST(Window, F11AndAltEnterToggleFullScreenAndTellTheOwner) {
  std::string err;
  Window::Options o;
  o.width = 640;
  o.height = 360;
  auto w = Window::open(o, &err);
  // ASSERT leaves the test here if no window opened, before `w` is dereferenced.
  ASSERT_TRUE(w) << err;
  Engine::Config cfg;
  Engine engine(cfg);
  std::vector<bool> told;
  w->onFullscreenChanged = [&](bool on) { told.push_back(on); };

  SDL_Event f11 = key(SDL_KEYDOWN, SDLK_F11);
  // The event goes through SDL's own queue, so `pumpEvents` picks it up as it would a real key
  // press.
  SDL_PushEvent(&f11);
  w->pumpEvents(engine);
  EXPECT_TRUE(w->fullscreen());
  SDL_Event altEnter = key(SDL_KEYDOWN, SDLK_RETURN);
  altEnter.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&altEnter);
  w->pumpEvents(engine);
  EXPECT_FALSE(w->fullscreen());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // Both pumps ran before this single `beginFrame`, so an Enter passed on to the engine would show
  // as pressed here next to F11.
  engine.input().beginFrame();
  EXPECT_FALSE(engine.input().keyPressed(Key::Enter));
  EXPECT_TRUE(engine.input().keyPressed(Key::F11)) << "F11 still reaches the game";
  // Alt+Enter already left full screen, so this asks for the current state and the callback count
  // stays at 2.
  w->setFullscreen(false);
  EXPECT_EQ(told.size(), 2u) << "no change, nothing to tell";
}

}  // namespace
}  // namespace ink
