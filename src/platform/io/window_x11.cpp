// The one question the window asks X itself: is a window manager running? Full screen on X is
// a request to the window manager; with none (Xvfb, a bare kiosk session) SDL still reports the
// display's size while the X window keeps its own, so the window does the job itself.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/io/window.h"

namespace ink {

bool x11WithoutWindowManager() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // A compliant window manager keeps _NET_SUPPORTING_WM_CHECK on the root window, naming a
  // child window that carries the same property.
  bool running = false;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success) {
      running = type == XA_WINDOW && count == 1;
      if (data) XFree(data);
    }
  }
  XCloseDisplay(display);
  return !running;
}

}  // namespace ink
