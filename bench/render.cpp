// Stroke rendering cost: 200 strokes of 100 points on a 1280 × 720 offscreen frame with the
// software renderer, drawn through the engine (LineRenderer components, the render list, the
// frame pass) against the same triangles handed straight to SDL_RenderGeometry, frames in turn;
// the ratio engine / raw is a counter.
#include "platform/render/render.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_sdl.h"
#include "platform/render/shapes.h"

namespace {

using namespace ink;
using Clock = std::chrono::steady_clock;

constexpr int kStrokes = 200;
constexpr int kPoints = 100;
constexpr float kWidth = 0.1f;

// Wavy strokes spread over the view, each in its own body's local space.
struct StrokeData {
  Vec2 origin;
  float rotation;
  std::vector<Vec3> points;
};

std::vector<StrokeData> makeStrokes() {
  std::vector<StrokeData> out;
  uint32_t s = 7;
  auto rnd = [&s] {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1u << 24);
  };
  for (int i = 0; i < kStrokes; ++i) {
    StrokeData d;
    d.origin = {rnd() * 14 - 7, rnd() * 8 - 4};
    d.rotation = rnd() * 360;
    float phase = rnd() * 6.28f, amp = 0.2f + rnd() * 0.6f;
    for (int k = 0; k < kPoints; ++k) {
      float t = float(k) / (kPoints - 1);
      d.points.push_back({t * 4 - 2, std::sin(t * 9 + phase) * amp, 0});
    }
    out.push_back(std::move(d));
  }
  return out;
}

struct Fixture {
  std::unique_ptr<Engine> engine;
  SdlRenderer* renderer = nullptr;
  Fixture() {
    Engine::Config cfg;
    engine = std::make_unique<Engine>(cfg);
    auto r = SdlRenderer::offscreen({1280, 720});
    renderer = r.get();
    engine->setRenderer(std::move(r));
    GameObject* cam = engine->scene().createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->addComponent<Camera>();
    for (const StrokeData& d : makeStrokes()) {
      GameObject* o = engine->scene().createObject("Stroke");
      o->transform().setPose(d.origin, d.rotation);
      auto* line = o->addComponent<LineRenderer>();
      line->setWidth(kWidth, kWidth);
      line->setColorGradient(
          Gradient::twoColor(Color::rgba8(60, 60, 100), Color::rgba8(120, 90, 160)));
      line->setPositions(d.points);
    }
  }
};

// What the engine hands the renderer in one frame, recorded: every clear, clip, filled rectangle
// and batch of triangles (in window pixels), in order, so raw SDL can be given the very same.
struct Recorder : CanvasSink {
  struct Op {
    enum Kind { Clear, Clip, Fill, Geometry } kind;
    Color color;
    bool clip = false;
    SDL_Rect rect{};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    bool opaque = true;
  };
  std::vector<Op> ops;

  void clear(Color c) override { ops.push_back({Op::Clear, c}); }
  void setClip(const Rect* px) override {
    Op op{Op::Clip, {}};
    op.clip = px != nullptr;
    if (px) {
      op.rect = {int(std::floor(px->x)), int(std::floor(px->y)), 0, 0};
      op.rect.w = int(std::ceil(px->x + px->w)) - op.rect.x;
      op.rect.h = int(std::ceil(px->y + px->h)) - op.rect.y;
    }
    ops.push_back(op);
  }
  bool fillConvex(std::span<const Vec2> p, Color c) override {
    // The frame's only filled shape is the camera's view, an upright rectangle: its rows merge
    // into one rectangle, as the SDL sink sends them.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (Vec2 q : p) {
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    Op op{Op::Fill, c};
    op.rect = {int(std::floor(x0)), int(std::floor(y0)), int(std::floor(x1)) - int(std::floor(x0)),
               int(std::floor(y1)) - int(std::floor(y0))};
    ops.push_back(op);
    return true;
  }
  void geometry(std::span<const Vertex> v, std::span<const int> idx, const Texture*) override {
    Op op{Op::Geometry, {}};
    for (const Vertex& q : v) {
      op.vertices.push_back({{q.pos.x, q.pos.y}, {q.r, q.g, q.b, q.a}, {0, 0}});
      op.opaque = op.opaque && q.a == 255;
    }
    op.indices.assign(idx.begin(), idx.end());
    ops.push_back(std::move(op));
  }
  void text(std::string_view, const Rect&, const TextStyle&, const Affine2&) override {}

  // The same calls straight to SDL, as the engine's SDL sink makes them.
  void replay(SDL_Renderer* r) const {
    for (const Op& op : ops) {
      switch (op.kind) {
        case Op::Clear:
          SDL_SetRenderDrawColor(r, op.color.r8(), op.color.g8(), op.color.b8(), op.color.a8());
          SDL_RenderClear(r);
          break;
        case Op::Clip:
          SDL_RenderSetClipRect(r, op.clip ? &op.rect : nullptr);
          break;
        case Op::Fill:
          SDL_SetRenderDrawColor(r, op.color.r8(), op.color.g8(), op.color.b8(), op.color.a8());
          SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
          SDL_RenderFillRect(r, &op.rect);
          SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
          break;
        case Op::Geometry:
          if (op.opaque) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
          SDL_RenderGeometry(r, nullptr, op.vertices.data(), int(op.vertices.size()),
                             op.indices.data(), int(op.indices.size()));
          if (op.opaque) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
          break;
      }
    }
  }
};

std::vector<uint8_t> pixelsOf(SDL_Renderer* r) {
  std::vector<uint8_t> out(1280 * 720 * 4);
  SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), 1280 * 4);
  return out;
}

// The engine's frame of 200 strokes (LineRenderer components, the render list, the frame pass,
// the SDL sink) against raw SDL given the same calls with the same triangles, frame for frame
// in turn (goal: engine / raw at most 1.15). Both frames are checked to be the same pixels.
void BM_LineRendererVsRawSdl(benchmark::State& state) {
  Fixture f;
  f.renderer->renderFrame(*f.engine);  // builds the strips once
  Recorder rec;
  {
    Canvas canvas(rec);
    drawFrame(*f.engine, canvas, {1280, 720});
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* raw = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(raw, SDL_BLENDMODE_BLEND);
  rec.replay(raw);
  SDL_RenderFlush(raw);
  f.renderer->renderFrame(*f.engine);
  SDL_RenderFlush(f.renderer->sdl());
  if (pixelsOf(raw) != pixelsOf(f.renderer->sdl())) {
    state.SkipWithError("the raw frame is not the engine's frame");
    return;
  }
  double engine = 0, direct = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    f.renderer->renderFrame(*f.engine);
    SDL_RenderFlush(f.renderer->sdl());
    auto t1 = Clock::now();
    rec.replay(raw);
    SDL_RenderPresent(raw);
    SDL_RenderFlush(raw);
    auto t2 = Clock::now();
    engine += std::chrono::duration<double>(t1 - t0).count();
    direct += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  double n = double(state.iterations());
  state.counters["engine_ms"] = 1000 * engine / n;
  state.counters["raw_ms"] = 1000 * direct / n;
  state.counters["engine_over_raw"] = engine / direct;
  state.counters["triangles"] = f.renderer->stats().triangles;
  state.counters["draw_calls"] = f.renderer->stats().drawCalls;
  SDL_DestroyRenderer(raw);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_LineRendererVsRawSdl)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
