// Test harness: a headless engine in a temporary data directory, scripted input at given
// frames, and readers for what a player would see.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"
#include "platform/io/scratch_dir.h"
#include "platform/store/prefs.h"

namespace ink::testing {

// A data directory that is removed when the test ends.
class TempDir : public ScratchDir {
 public:
  TempDir() : ScratchDir("inkfall-test") {}
};

class Harness {
 public:
  // `persistent`: keep preferences in a temporary data directory (else in memory).
  explicit Harness(bool persistent = true) : Harness(persistent, {}) {}
  // `resourceDir`: where templates are read from (empty: the game's data directory).
  Harness(bool persistent, const std::filesystem::path& resourceDir) {
    Log::setEcho(std::getenv("INKFALL_TEST_LOG") != nullptr);
    Engine::Config cfg;
    cfg.headless = true;
    if (persistent) cfg.dataDir = dir_.path();
    cfg.resourceDir = resourceDir;
    engine_ = std::make_unique<Engine>(cfg);
  }

  Engine& engine() { return *engine_; }
  Scene& scene() { return engine_->scene(); }
  Prefs& prefs() { return engine_->prefs(); }
  const std::filesystem::path& dataDir() const { return dir_.path(); }

  // Builds the active scene from JSON text (a scene document: {"objects": [...]}).
  bool loadSceneJson(const std::string& text, std::string* error = nullptr) {
    engine_->openEmptyScene("Test", -1);
    std::string err;
    Prefab t = engine_->templates().parseText(text, "test-scene.json", &err);
    if (t && engine_->templates().buildScene(*t, engine_->scene(), &err)) return true;
    if (error) *error = err;
    return false;
  }

  // Input scheduled at a frame number (the frame in which the event is seen).
  void at(uint64_t frame, std::function<void(Input&)> action) {
    script_[frame].push_back(std::move(action));
  }
  void pressAt(uint64_t frame, Vec2 screen) {
    at(frame, [=](Input& in) { in.mouseDown(screen); });
  }
  void moveAt(uint64_t frame, Vec2 screen) {
    at(frame, [=](Input& in) { in.mouseMove(screen); });
  }
  void releaseAt(uint64_t frame, Vec2 screen) {
    at(frame, [=](Input& in) { in.mouseUp(screen); });
  }
  Vec2 toScreen(Vec2 world) { return engine_->worldToScreen(world); }
  // A mouse stroke through world points, one point per frame starting at `frame`.
  uint64_t strokeAt(uint64_t frame, const std::vector<Vec2>& world) {
    for (size_t i = 0; i < world.size(); ++i) {
      Vec2 s = toScreen(world[i]);
      if (i == 0)
        pressAt(frame, s);
      else
        moveAt(frame + i, s);
    }
    uint64_t end = frame + world.size();
    releaseAt(end, toScreen(world.back()));
    return end;
  }

  // Runs `frames` frames, feeding scripted input before each.
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      uint64_t next = engine_->time().frame + 1;
      auto it = script_.find(next);
      if (it != script_.end()) {
        for (auto& a : it->second) a(engine_->input());
        script_.erase(it);
      }
      engine_->tick();
    }
  }
  // Runs until `done` holds or `maxFrames` pass; true when it held.
  bool runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      run(1);
    }
    return done();
  }

  GameObject* find(const std::string& nameOrPath) { return scene().find(nameOrPath); }

 private:
  TempDir dir_;
  std::unique_ptr<Engine> engine_;
  std::map<uint64_t, std::vector<std::function<void(Input&)>>> script_;
};

}  // namespace ink::testing
