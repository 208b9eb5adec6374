// The SDL_Renderer backend: draws the engine's frames into a window or, with no display, into
// an offscreen surface with the software renderer. Engine and executable only (includes SDL).
#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace ink {

// Pixels read back from a frame: RGBA, rows top to bottom.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
  Color at(int x, int y) const;  // transparent black outside
  bool save(const std::filesystem::path& file, std::string* error = nullptr) const {
    return savePng(file, width, height, rgba, error);
  }
};

class SdlRenderer : public RenderBackend {
 public:
  // Draws into `window` (not owned), with the driver SDL_RENDER_DRIVER picks.
  static std::unique_ptr<SdlRenderer> forWindow(SDL_Window* window, std::string* error = nullptr);
  // Draws into a surface of `size` pixels with the software renderer; needs no display.
  static std::unique_ptr<SdlRenderer> offscreen(Vec2 size, std::string* error = nullptr);
  ~SdlRenderer() override;

  Vec2 screenSize() const override;
  void renderFrame(Engine& engine) override;

  // Keep a copy of the next frames' pixels, read before they are presented.
  void setCapture(bool on) { capture_ = on; }
  // The last frame drawn while capture was on.
  const Pixels& lastFrame() const { return lastFrame_; }
  // Reads the current target now (offscreen: the last frame; a window: undefined after present).
  Pixels readPixels() const;
  void resizeOffscreen(Vec2 size);

  SDL_Renderer* sdl() const { return renderer_; }
  bool isOffscreen() const { return surface_ != nullptr; }
  std::string driverName() const;
  FrameStyle style;

  // Numbers of the last frame, for benchmarks.
  struct Stats {
    int drawCalls = 0;
    int triangles = 0;
    int textTextures = 0;
  };
  const Stats& stats() const { return stats_; }

  // Draws straight onto this renderer with a canvas of its own (benchmarks, tools).
  class Sink;
  Sink& sink() { return *sink_; }

 private:
  SdlRenderer() = default;
  bool init(std::string* error);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Sink> sink_;
  bool capture_ = false;
  Pixels lastFrame_;
  Stats stats_;
};

}  // namespace ink
