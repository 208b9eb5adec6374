// Stroke rendering cost: 200 strokes of 100 points on a 1280 × 720 offscreen frame with the
// software renderer, drawn through the engine (LineRenderer components, the render list, the
// frame pass) against the same triangles handed straight to SDL_RenderGeometry. Prints the
// ratio engine / raw at the end.
#include "platform/render/render.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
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

std::map<std::string, double> gMsPerFrame;

void BM_EngineLineRenderer(benchmark::State& state) {
  Fixture f;
  f.renderer->renderFrame(*f.engine);  // builds the strips once
  for (auto _ : state) {
    f.renderer->renderFrame(*f.engine);
    SDL_RenderFlush(f.renderer->sdl());
  }
  state.counters["triangles"] = f.renderer->stats().triangles;
  state.counters["draw_calls"] = f.renderer->stats().drawCalls;
}
BENCHMARK(BM_EngineLineRenderer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same strips, already in window pixels, straight to SDL, plus the same clear and
// background the engine's frame draws. Arg 0: one call per stroke; 1: all in one call.
void BM_RawSdlStrips(benchmark::State& state) {
  bool batched = state.range(0) == 1;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  Camera cam;
  Affine2 view = defaultWorldToScreen({1280, 720});
  std::vector<std::vector<SDL_Vertex>> verts;
  std::vector<std::vector<int>> idx;
  for (const StrokeData& d : makeStrokes()) {
    std::vector<Vec2> pts;
    std::vector<float> ws(kPoints, kWidth);
    std::vector<Color> cs;
    for (int k = 0; k < kPoints; ++k) {
      pts.push_back(d.points[size_t(k)].xy());
      cs.push_back(
          lerp(Color::rgba8(60, 60, 100), Color::rgba8(120, 90, 160), float(k) / (kPoints - 1)));
    }
    std::vector<Vertex> v;
    std::vector<int> i;
    buildStrip(pts, ws, cs, 8, v, i);
    Affine2 m = view * Affine2::translation(d.origin) * Affine2::rotation(d.rotation * kPi / 180);
    std::vector<SDL_Vertex> sv;
    for (const Vertex& p : v) {
      Vec2 s = m.apply(p.pos);
      sv.push_back({{s.x, s.y}, {p.r, p.g, p.b, p.a}, {0, 0}});
    }
    if (batched && !verts.empty()) {
      int base = int(verts[0].size());
      for (int& k : i) k += base;
      verts[0].insert(verts[0].end(), sv.begin(), sv.end());
      idx[0].insert(idx[0].end(), i.begin(), i.end());
    } else {
      verts.push_back(std::move(sv));
      idx.push_back(std::move(i));
    }
  }
  Color bg = cam.backgroundColor;
  Rect vp = cam.viewport({1280, 720});
  SDL_FRect vpRect{vp.x, vp.y, vp.w, vp.h};
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 28, 26, 34, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, bg.r8(), bg.g8(), bg.b8(), 255);
    SDL_RenderFillRectF(r, &vpRect);
    // The strokes are opaque: no blending, as the engine does for opaque triangles.
    for (size_t s = 0; s < verts.size(); ++s)
      SDL_RenderGeometry(r, nullptr, verts[s].data(), int(verts[s].size()), idx[s].data(),
                         int(idx[s].size()));
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderPresent(r);
    SDL_RenderFlush(r);
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RawSdlStrips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Remembers each benchmark's time per frame for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration)
        gMsPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the run's unit (ms)
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto e = gMsPerFrame.find("BM_EngineLineRenderer/min_time:2.000");
  for (const char* raw : {"BM_RawSdlStrips/0/min_time:2.000", "BM_RawSdlStrips/1/min_time:2.000"}) {
    auto r = gMsPerFrame.find(raw);
    if (e != gMsPerFrame.end() && r != gMsPerFrame.end() && r->second > 0)
      std::printf("engine / %s: %.3f ms / %.3f ms = %.3f (goal <= 1.15)\n", raw, e->second,
                  r->second, e->second / r->second);
  }
  benchmark::Shutdown();
  return 0;
}
