// The desktop window: an SDL window (resizable, HiDPI-aware, F11 or Alt+Enter for full screen)
// and the event pump that turns SDL's mouse, finger and key events into the engine's input.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/input.h"

namespace ink {

// SDL's key code → the engine's key (Unknown for keys the game does not use).
Key keyFromSdl(SDL_Keycode code);

// Before SDL starts video: a touch must not also arrive as a mouse (and the other way round),
// since the engine tracks fingers itself.
void setTouchHints();

// Starts SDL's video on a real display. Left to itself, SDL 2 falls back to its offscreen
// driver when no display answers, which would run the game invisibly; so unless
// SDL_VIDEODRIVER names a driver, only the display systems the environment names are tried
// (DISPLAY: X11, WAYLAND_DISPLAY: Wayland), and with neither SDL is not started at all. False,
// with `why` set to one line naming what is missing, when there is no display; on success
// video stays started for the window. `appId` is the window's class (see Window::Options),
// which SDL reads when video starts.
bool startVideo(const std::string& appId, std::string* why);

class Window {
 public:
  struct Options {
    std::string title = "Inkfall";
    int width = 1280, height = 720;  // window points
    bool fullscreen = false;
    // The window's class (X11) and app id (Wayland): the desktop matches it to the menu
    // entry of the same name, for the dock's icon and grouping.
    std::string appId;  // empty: SDL's default (the program's name)
  };
  static std::unique_ptr<Window> open(const Options& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl() const { return window_; }
  bool fullscreen() const;
  void setFullscreen(bool on);
  void toggleFullscreen() { setFullscreen(!fullscreen()); }
  // Runs after every switch into or out of full screen with the new state (the executable
  // remembers the choice).
  std::function<void(bool fullscreen)> onFullscreenChanged;
  // The icon the window manager shows (title bar, task switcher), from a picture file's
  // bytes (SVG drawn at `size` pixels, or PNG). False, with `error` set, when it cannot be
  // decoded.
  bool setIcon(const std::string& picture, int size = 128, std::string* error = nullptr);
  // Renderer pixels per window point (2 on a HiDPI screen); `output` is the renderer's size.
  Vec2 pixelScale(Vec2 output) const;
  // The window's size in points as the window system has it now.
  Vec2 sizeInPoints() const;

  // Feeds the queued events into `engine`'s input, positions in renderer pixels. False once
  // the window has been asked to close.
  bool pumpEvents(Engine& engine);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;
  // With no window manager the window itself covers the display, borderless; `restore_` is
  // where and how large it was before (points).
  bool ownFullscreen_ = false;
  bool ownFullscreenOn_ = false;
  SDL_Rect restore_{};
};

// True when the window sits on an X display with no window manager running (Xvfb, a bare
// kiosk session): nobody would act on a full-screen request there. False elsewhere.
bool x11WithoutWindowManager();

// Translates one SDL event into engine input; `scale` maps window points to renderer pixels
// and `output` is the renderer size (finger positions are fractions of it). True when handled.
bool feedEvent(const SDL_Event& e, Input& input, Vec2 scale, Vec2 output);

}  // namespace ink
