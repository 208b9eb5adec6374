// The immediate-mode pass: components that return true from wantsGUI() get onGUI(Gui&) once a
// frame, after the UI is drawn, and draw and query controls by rectangle in window pixels
// (origin top-left, y down), as a banner placed by screen corners needs.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace ink {

class Gui {
 public:
  // `canvas` null: controls work but draw nothing (headless).
  Gui(Engine& engine, Canvas* canvas, Vec2 screen);

  Vec2 screenSize() const { return screen_; }
  Engine& engine() { return engine_; }

  // A button that shows `texture` stretched over `rect` (or a plain rounded button with
  // `caption` when there is no texture). True in the pass in which a press that began on it
  // is released over it.
  bool button(const Rect& rect, const Texture* texture, std::string_view caption = {});
  bool button(const Rect& rect, const TexturePtr& texture, std::string_view caption = {}) {
    return button(rect, texture.get(), caption);
  }
  void label(const Rect& rect, std::string_view text, const TextStyle& style = {});
  void box(const Rect& rect, Color color, float cornerRadius = 0);
  void image(const Rect& rect, const Texture& texture);

  // Rectangles of the controls drawn this pass (the UI's pointer test sees them).
  const std::vector<Rect>& controlRects() const { return rects_; }

 private:
  Engine& engine_;
  Canvas* canvas_;
  Vec2 screen_;
  std::vector<Rect> rects_;
  int nextId_ = 0;
};

// Runs onGUI of every component that asks for it, in both scenes.
void runGuiPass(Engine& engine, Canvas* canvas, Vec2 screen);

}  // namespace ink
