// The engine: owns the scenes, the game clock, input and the services, and runs the frame.
//
// One frame (tick), in this order:
//   1. input for this frame is latched (pressed / held / released, position, touch count);
//   2. components made in an earlier frame and not yet started run their start step
//      (wake steps ran when they were made, so every wake precedes every start);
//   3. fixed physics steps of 1/60 s from an accumulator, at most 4 a frame; contact and
//      trigger notices are delivered after each step;
//   4. per-frame steps of enabled components on active objects, then the systems' late pass;
//   5. timed steps whose game-clock time has come (delayed named calls included);
//   6. deferred destruction, then a pending scene switch;
//   7. render: world, UI, then the immediate-mode pass.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/files.h"
#include "platform/core/input.h"
#include "platform/core/scene.h"

namespace ink {

class Camera;
class Prefs;
class Templates;

struct Time {
  double clock = 0;     // game clock: seconds since start, as read in the current frame
  float frameTime = 0;  // this frame's duration on the game clock, seconds
  uint64_t frame = 0;   // frames run so far; the first frame is 1
  // How fast the game clock runs against real time: 1 normally, 0 while the game is paused.
  // Physics, timed steps and everything that moves by frameTime stand still at 0; input, the
  // UI's own feedback and the sound keep real time.
  float timeScale = 1;
  double realClock = 0;         // seconds since start in real time, pauses included
  float unscaledFrameTime = 0;  // this frame's real duration, seconds
  int targetFrameRate = 60;
  float fixedStep = 1.f / 60.f;  // physics step, seconds
  int maxStepsPerFrame = 4;
};

// Draws a frame; the SDL renderer and tests' readers implement it.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual Vec2 screenSize() const = 0;  // window (or offscreen surface) size, pixels
  virtual void renderFrame(Engine& engine) = 0;
};

// Anything the engine keeps for the game and its backends (audio device, ad network, ...).
class EngineService {
 public:
  virtual ~EngineService() = default;
};

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  std::string templatePath;  // resource path of the scene's template ("Scenes/Home")
};

class Engine {
 public:
  struct Config {
    bool headless = true;
    double fixedFrameTime = 1.0 / 60.0;  // headless frames all last this long
    std::filesystem::path dataDir;       // saves and logs; empty: keep nothing on disk
    std::filesystem::path resourceDir;   // templates, levels, scenes; empty: the default
    // Where the data files are read from; null: the folder `resourceDir`.
    std::shared_ptr<const DataFiles> files;
  };

  explicit Engine(Config config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const Config& config() const { return config_; }
  bool headless() const { return config_.headless; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Prefs& prefs() { return *prefs_; }
  Templates& templates() { return *templates_; }
  // The game's data files (everything read from the data folder goes through here).
  const DataFiles& files() const { return *config_.files; }

  // --- Scenes ---
  Scene& scene() { return *scene_; }                 // the active scene
  Scene& persistentScene() { return *persistent_; }  // objects that survive scene loads
  int activeBuildIndex() const { return scene_->buildIndex(); }
  const std::vector<SceneInfo>& sceneTable() const { return sceneTable_; }
  void setSceneTable(std::vector<SceneInfo> table) { sceneTable_ = std::move(table); }
  const SceneInfo* sceneInfo(const std::string& name) const;
  const SceneInfo* sceneInfo(int buildIndex) const;
  // In the background: takes effect at the end of the next frame (a loading indicator shows
  // meanwhile). False for a name the scene table does not know.
  bool loadScene(const std::string& name);
  // At once: takes effect at the end of this frame.
  bool loadScene(int buildIndex);
  bool sceneLoading() const { return pendingScene_.has_value(); }
  // Replaces the active scene now with an empty one or with a template's objects; for tests
  // and the executable's start-up. False (and an empty scene) when the template fails.
  bool openScene(const SceneInfo& info, std::string* error = nullptr);
  void openEmptyScene(const std::string& name = "Untitled", int buildIndex = -1);
  // Keeps a root object (and its children) alive across scene loads.
  void dontDestroyOnLoad(GameObject* root);
  // Runs after each scene switch (the executable shows messages, tests count loads).
  std::function<void(Scene&)> onSceneLoaded;

  // --- Frame ---
  void tick(double frameTime);
  void tick() { tick(config_.fixedFrameTime); }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) tick();
  }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- Rendering and the camera ---
  void setRenderer(std::unique_ptr<RenderBackend> renderer);
  RenderBackend* renderer() { return renderer_.get(); }
  Vec2 screenSize() const;  // the renderer's, else 1280 × 720
  void setScreenSize(Vec2 size) { screenSizeOverride_ = size; }
  Camera* mainCamera();  // the camera tagged "MainCamera", else the first camera
  Vec2 screenToWorld(Vec2 screen);
  Vec2 worldToScreen(Vec2 world);

  // --- Services ---
  template <class S>
  S* service() {
    auto it = services_.find(std::type_index(typeid(S)));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
  }
  template <class S>
  S& setService(std::unique_ptr<S> s) {
    S* raw = s.get();
    services_[std::type_index(typeid(S))] = std::move(s);
    return *raw;
  }

  // Opens a URI with the desktop's opener (store page, banner link); set by the executable.
  std::function<bool(const std::string& uri)> uriOpener;

 private:
  void switchScene();
  void buildScene(const SceneInfo& info);

  Config config_;
  Time time_;
  Input input_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Templates> templates_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> scene_;
  std::vector<SceneInfo> sceneTable_;
  struct PendingScene {
    SceneInfo info;
    uint64_t dueFrame;
  };
  std::optional<PendingScene> pendingScene_;
  double physicsAccumulator_ = 0;
  bool quitRequested_ = false;
  std::unique_ptr<RenderBackend> renderer_;
  std::optional<Vec2> screenSizeOverride_;
  std::map<std::type_index, std::unique_ptr<EngineService>> services_;
};

// Where saves live: $XDG_DATA_HOME/inkfall, else ~/.local/share/inkfall.
std::filesystem::path defaultDataDir();
// Where the log lives: $XDG_STATE_HOME/inkfall, else ~/.local/state/inkfall.
std::filesystem::path defaultStateDir();
// Where the game's data files are: $INKFALL_DATA; else, for an installed program
// (<prefix>/bin/inkfall), <prefix>/share/inkfall; else, for a program inside the build tree
// it was built in, the source tree's data/. An installed or copied program never falls back to
// the source tree. The folder returned may not exist: callers check for scenes.json.
std::filesystem::path defaultResourceDir();

}  // namespace ink
