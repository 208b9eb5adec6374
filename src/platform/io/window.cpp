/*
 * Connects the game to the desktop through SDL: it picks and starts a video driver, opens the
 * window and turns SDL events into calls on the engine's Input. startVideo can test beforehand
 * whether a display is reachable; Window::open starts the same subsystems again, which SDL counts,
 * so each successful start needs its own quit. After that pumpEvents drains SDL's queue, handles
 * closing, focus, resizing and full screen itself, and passes the rest to feedEvent. Positions
 * reach Input in output pixels, so the scale between window points and pixels must follow each
 * size change.
 */
#include "platform/io/window.h"

#include <SDL_image.h>

#include <cstdlib>
#include <vector>

#include "platform/base/log.h"

namespace ink {

// Letters are mapped by offset, so Key must list A to Z without gaps: SDLK_d is 3 past SDLK_a and
// becomes Key::A + 3. Both Enter keys, and both Shift keys, fall together, so Input cannot tell
// left from right. Unlisted keys give Key::Unknown, which feedEvent drops.
Key keyFromSdl(SDL_Keycode code) {
  if (code >= SDLK_a && code <= SDLK_z) return Key(int(Key::A) + int(code - SDLK_a));
  switch (code) {
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_F11:
      return Key::F11;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::Shift;
    default:
      return Key::Unknown;
  }
}

// Stops SDL from making touch events out of the mouse and mouse events out of touches; otherwise
// one press could reach Input twice, once by each path.
void setTouchHints() {
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

namespace {

// A variable set to an empty string counts as not set.
bool isSet(const char* var) {
  const char* v = std::getenv(var);
  return v && *v;
}

// "DISPLAY=:1" / "DISPLAY=:1, WAYLAND_DISPLAY=wayland-0": the displays the environment names.
std::string namedDisplays() {
  std::string out;
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (isSet(var)) out += (out.empty() ? "" : ", ") + std::string(var) + "=" + std::getenv(var);
  return out;
}

// SDL 2 reads the window class from the environment: SDL_VIDEO_WAYLAND_WMCLASS when video
// starts, SDL_VIDEO_X11_WMCLASS when a window is made. Set for that moment only (a user's
// own setting wins), so programs the game starts (the link opener) do not inherit it.
class AppIdEnvironment {
 public:
  explicit AppIdEnvironment(const std::string& appId) {
    if (appId.empty()) return;
    for (const char* var : {"SDL_VIDEO_WAYLAND_WMCLASS", "SDL_VIDEO_X11_WMCLASS"}) {
      // Even an empty value counts as the user's own here, unlike in isSet. Only names set by this
      // object enter set_, so the destructor leaves the user's settings alone.
      if (std::getenv(var)) continue;
      setenv(var, appId.c_str(), 0);
      set_.push_back(var);
    }
  }
  ~AppIdEnvironment() {
    for (const char* var : set_) unsetenv(var);
  }

 private:
  // Holds pointers to the string literals in the constructor's loop, which last as long as the
  // program.
  std::vector<const char*> set_;
};

}  // namespace

// On true the video and events subsystems are left running, and the caller owes the matching
// SDL_QuitSubSystem. On false nothing stays started, and `why`, if given, holds the reason.
bool startVideo(const std::string& appId, std::string* why) {
  auto fail = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  bool isForced = forced && *forced;
  if (!isForced && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
    return fail("no display: DISPLAY and WAYLAND_DISPLAY are not set");
  setTouchHints();
  AppIdEnvironment appIdEnvironment(appId);
  if (isForced) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      return fail("cannot start the " + std::string(forced) +
                  " video driver (SDL_VIDEODRIVER): " + SDL_GetError());
  } else {
    // Only the display systems the environment names are tried (X11 first, as SDL 2 does):
    // left to itself SDL would also probe Wayland's default socket, printing its own error,
    // and then settle for the offscreen driver.
    std::vector<std::string> drivers;
    if (isSet("DISPLAY")) drivers.push_back("x11");
    if (isSet("WAYLAND_DISPLAY")) drivers.push_back("wayland");
    std::string errors;
    bool started = false;
    // The first driver that starts wins. With both variables set, x11 is tried and then wayland;
    // if both fail, their messages are joined as "first; second".
    for (const std::string& d : drivers) {
      // Over an empty SDL_VIDEODRIVER too, which SDL would read as "any driver".
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, d.c_str(), SDL_HINT_OVERRIDE);
      started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
      if (started) break;
      errors += (errors.empty() ? "" : "; ") + std::string(SDL_GetError());
    }
    // Ends the override once the choice is made, whether or not a driver started.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!started) return fail("cannot reach the display (" + namedDisplays() + "): " + errors);
  }
  // Should SDL still have settled for a driver without a screen, that is no display either.
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // A driver forced through SDL_VIDEODRIVER may be one without a screen; that is a deliberate
  // choice and passes. The quit balances the successful start above.
  if (!isForced && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return fail("cannot reach the display (" + namedDisplays() + "): SDL found only its " + driver +
                " driver");
  }
  return true;
}

// Returns null on failure with the reason in `error`. The Window exists before SDL is started, so
// an early return runs its destructor, which undoes just the steps that succeeded. The app id
// variables stay set for the whole function because video start and window creation each read one.
std::unique_ptr<Window> Window::open(const Options& o, std::string* error) {
  setTouchHints();
  AppIdEnvironment appIdEnvironment(o.appId);
  std::unique_ptr<Window> w(new Window());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return nullptr;
  }
  w->videoStarted_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  // Without a window manager the SDL full-screen flag is left out; setFullscreen does the switch
  // below, once there is a window to move and resize.
  w->ownFullscreen_ = x11WithoutWindowManager();
  if (o.fullscreen && !w->ownFullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                o.width, o.height, flags);
  if (!w->window_) {
    if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, 320, 180);
  if (w->ownFullscreen_) {
    Log::info("window: no window manager; full screen is a borderless window over the display");
    if (o.fullscreen) w->setFullscreen(true);
  }
  return w;
}

// The bytes of `picture` are read in place, without a copy, and are needed only during the call.
// `size` applies to SVG, which is drawn at size × size; other formats keep their own dimensions.
bool Window::setIcon(const std::string& picture, int size, std::string* error) {
  SDL_RWops* rw = SDL_RWFromConstMem(picture.data(), int(picture.size()));
  if (!rw) {
    if (error) *error = SDL_GetError();
    return false;
  }
  // The 0 leaves the stream open after loading, so the SDL_RWclose below closes it exactly once on
  // either branch.
  SDL_Surface* icon = IMG_isSVG(rw) ? IMG_LoadSizedSVG_RW(rw, size, size) : IMG_Load_RW(rw, 0);
  SDL_RWclose(rw);
  if (!icon) {
    if (error) *error = std::string("cannot decode the icon: ") + IMG_GetError();
    return false;
  }
  SDL_SetWindowIcon(window_, icon);
  // SDL keeps its own copy of the icon, so the surface can go at once.
  SDL_FreeSurface(icon);
  return true;
}

// The window must go before the video subsystem that owns it. Quitting lowers SDL's count by one,
// so video started separately through startVideo keeps running.
Window::~Window() {
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::fullscreen() const {
  if (ownFullscreen_) return ownFullscreenOn_;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// Asking for the current state does nothing, and a failed switch returns early, so
// onFullscreenChanged runs only after a change went through.
void Window::setFullscreen(bool on) {
  if (on == fullscreen()) return;
  if (ownFullscreen_) {
    // SDL's full screen would only change SDL's idea of the size (the X window keeps its own,
    // and the frame would be cut): the window is moved and resized for real instead, and the
    // size-changed notices that follow carry its true size to the layout.
    if (on) {
      // Position and size are saved before anything moves; leaving full screen puts these values
      // back.
      SDL_GetWindowPosition(window_, &restore_.x, &restore_.y);
      SDL_GetWindowSize(window_, &restore_.w, &restore_.h);
      SDL_Rect display{};
      int index = SDL_GetWindowDisplayIndex(window_);
      // An unknown display index (negative) falls back to display 0. If the bounds cannot be read,
      // the window has not been touched yet and stays as it was.
      if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) {
        Log::warning(std::string("cannot switch full screen: ") + SDL_GetError());
        return;
      }
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SDL_SetWindowSize(window_, restore_.w, restore_.h);
      SDL_SetWindowPosition(window_, restore_.x, restore_.y);
    }
    ownFullscreenOn_ = on;
  } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::warning(std::string("cannot switch full screen: ") + SDL_GetError());
    return;
  }
  if (onFullscreenChanged) onFullscreenChanged(on);
}

Vec2 Window::sizeInPoints() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

// Pixels per window point on each axis: a 1600 × 900 window with a 3200 × 1800 output gives {2,
// 2}, so a click at (100, 50) lands on pixel (200, 100). A window without area gives {1, 1}
// instead of dividing by zero.
Vec2 Window::pixelScale(Vec2 output) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return {1, 1};
  return {output.x / float(w), output.y / float(h)};
}

// Returns whether the event was one the game takes. `scale` converts mouse positions from window
// points, while `output` is the full pixel size that finger fractions are multiplied by: 0.5 of
// 3200 is pixel 1600.
bool feedEvent(const SDL_Event& e, Input& in, Vec2 scale, Vec2 output) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      Vec2 p{float(e.button.x) * scale.x, float(e.button.y) * scale.y};
      if (e.type == SDL_MOUSEBUTTONDOWN)
        in.mouseDown(p);
      else
        in.mouseUp(p);
      return true;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      in.mouseMove({float(e.motion.x) * scale.x, float(e.motion.y) * scale.y});
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come as fractions of the window.
      Vec2 p{e.tfinger.x * output.x, e.tfinger.y * output.y};
      int64_t id = int64_t(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN)
        in.fingerDown(id, p);
      else if (e.type == SDL_FINGERMOTION)
        in.fingerMove(id, p);
      else
        in.fingerUp(id, p);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat counts as handled but is not passed on, so holding a key gives Input a single
      // keyDown.
      if (e.key.repeat) return true;
      Key k = keyFromSdl(e.key.keysym.sym);
      if (k == Key::Unknown) return false;
      if (e.type == SDL_KEYDOWN)
        in.keyDown(k);
      else
        in.keyUp(k);
      return true;
    }
    default:
      return false;
  }
}

// Returns false once the user asks to quit or close, but still empties the queue first.
bool Window::pumpEvents(Engine& engine) {
  bool open = true;
  Vec2 output = engine.screenSize();
  Vec2 scale = pixelScale(output);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) engine.input().loseFocus();
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Later events in the same queue already use the new size, so both values are refreshed
          // here rather than at the next call.
          output = engine.screenSize();
          scale = pixelScale(output);
        }
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode sym = e.key.keysym.sym;
        // Worked out for repeats too, so holding Alt+Enter toggles once and its repeats are also
        // kept from the game. F11 toggles and is still passed on as Key::F11.
        bool altEnter = (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
        if ((sym == SDLK_F11 || altEnter) && !e.key.repeat) {
          toggleFullscreen();
          output = engine.screenSize();
          scale = pixelScale(output);
        }
        // Alt+Enter belongs to the window: the game does not see an Enter.
        if (!altEnter) feedEvent(e, engine.input(), scale, output);
        break;
      }
      default:
        feedEvent(e, engine.input(), scale, output);
    }
  }
  return open;
}

}  // namespace ink
