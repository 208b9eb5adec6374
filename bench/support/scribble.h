// What the level benchmarks share: a save folder of their own, level 1 opened for a play that
// never ends, and a player's random scribble in it drawn through the mouse one point a frame.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "platform/core/engine.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"

namespace bench {

// A fresh folder under the system's temporary folder, named by `tag`, the process and a random
// number, so runs side by side never share saves. The caller removes it.
inline std::filesystem::path scratchDir(const std::string& tag) {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("inkfall-bench-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p;
}

// After `run` has opened its level: switches the win controller off, so the play goes on
// whatever the box does, and runs the level's first two frames. False, with the benchmark
// skipped, when the level did not open.
inline bool startEndlessPlay(inkfall::LevelRun& run, ink::Engine& engine, benchmark::State& state) {
  if (!run.ok()) {
    state.SkipWithError(run.error().c_str());
    return false;
  }
  run.winController()->setEnabled(false);
  engine.run(2);
  return true;
}

// Presses at a random point of level 1's open area (x -6.5..6.5, y -0.5..3), drags `steps`
// steps of 0.06 units in a random direction that turns by a random `bend` (radians a step,
// within ±bendRange/2; no draw for it when bendRange is 0) and turns back at the view's edges,
// then releases; `frame()` runs after the press and after every step, not after the release.
template <class Frame>
void scribble(ink::Engine& engine, std::mt19937& rng, int steps, float bendRange, Frame&& frame) {
  std::uniform_real_distribution<float> u(0, 1);
  ink::Input& in = engine.input();
  ink::Vec2 p{-6.5f + 13 * u(rng), -0.5f + 3.5f * u(rng)};
  float angle = 6.2832f * u(rng);
  const float bend = bendRange != 0 ? bendRange * (u(rng) - 0.5f) : 0.0f;
  in.mouseDown(engine.worldToScreen(p));
  frame();
  for (int i = 0; i < steps; ++i) {
    angle += bend;
    ink::Vec2 next = p + ink::Vec2{std::cos(angle), std::sin(angle)} * 0.06f;
    if (next.x < -8.4f || next.x > 8.4f || next.y < -3.2f || next.y > 3.4f) {
      angle += 3.1416f;
      next = p + ink::Vec2{std::cos(angle), std::sin(angle)} * 0.06f;
    }
    p = next;
    in.mouseMove(engine.worldToScreen(p));
    frame();
  }
  in.mouseUp(engine.worldToScreen(p));
}

}  // namespace bench
