#include "platform/core/engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/json_read.h"
#include "platform/base/log.h"
#include "platform/core/camera.h"
#include "platform/core/templates.h"
#include "platform/store/prefs.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

// $VAR/inkfall, else ~/<fallback>/inkfall, else a folder in the working directory.
fs::path xdgDir(const char* var, const char* fallback, const char* last) {
  if (const char* xdg = std::getenv(var); xdg && *xdg) return fs::path(xdg) / "inkfall";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / fallback / "inkfall";
  return fs::current_path() / last;
}

// True when `file` lies inside `dir` (both made absolute, symbolic links resolved).
bool inside(const fs::path& file, const fs::path& dir) {
  std::error_code ec;
  fs::path d = fs::weakly_canonical(dir, ec);
  if (ec || d.empty()) return false;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  auto [di, fi] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
  // A trailing separator leaves an empty last part in `d`.
  return di == d.end() || (std::next(di) == d.end() && di->empty());
}

}  // namespace

fs::path defaultDataDir() { return xdgDir("XDG_DATA_HOME", ".local/share", "inkfall-data"); }

fs::path defaultStateDir() { return xdgDir("XDG_STATE_HOME", ".local/state", "inkfall-data"); }

fs::path defaultResourceDir() {
  if (const char* env = std::getenv("INKFALL_DATA"); env && *env) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path() / "data";
  // An installed program: <prefix>/bin/inkfall reads <prefix>/share/inkfall, wherever the
  // prefix was installed or copied to.
  fs::path installed = (exe.parent_path() / INKFALL_INSTALL_DATA_REL).lexically_normal();
  if (fs::exists(installed / "scenes.json", ec)) return installed;
  // A program still in its build tree reads the source tree's data, so edits show at once.
  // Nothing else may: an installed copy must never depend on where it was built.
  if (inside(exe, INKFALL_BUILD_DIR)) return INKFALL_SOURCE_DATA_DIR;
  return installed;
}

namespace {

std::vector<SceneInfo> readSceneTable(const DataFiles& files) {
  std::vector<SceneInfo> table;
  std::string file = files.label("scenes.json");
  std::optional<std::string> text = files.read("scenes.json");
  if (!text) return table;
  json doc;
  std::string why;
  if (!readJson(*text, doc, &why)) {
    Log::error(file + ": " + why);
    return table;
  }
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    Log::error(file + ": /scenes: expected a list of scenes");
    return table;
  }
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const json& s = doc["scenes"][i];
    std::string where = file + ": /scenes/" + std::to_string(i);
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("index") ||
        !s["index"].is_number_integer() || s["index"].get<int64_t>() < 0 ||
        s["index"].get<int64_t>() > 100000) {
      Log::error(where + ": expected {\"name\": string, \"index\": integer, \"template\": path}");
      continue;
    }
    SceneInfo info;
    info.name = s["name"].get<std::string>();
    info.buildIndex = int(s["index"].get<int64_t>());
    if (s.contains("template") && s["template"].is_string())
      info.templatePath = s["template"].get<std::string>();
    table.push_back(std::move(info));
  }
  return table;
}

}  // namespace

Engine::Engine(Config config) : config_(std::move(config)) {
  if (config_.resourceDir.empty()) config_.resourceDir = defaultResourceDir();
  if (!config_.files) config_.files = std::make_shared<FolderFiles>(config_.resourceDir);
  if (!config_.dataDir.empty()) {
    std::error_code ec;
    fs::create_directories(config_.dataDir, ec);
    if (ec)
      Log::error("cannot create the data directory " + config_.dataDir.string() + ": " +
                 ec.message());
    prefs_ = std::make_unique<Prefs>(config_.dataDir / "prefs.db");
  } else {
    prefs_ = std::make_unique<Prefs>();
  }
  templates_ = std::make_unique<Templates>(config_.files);
  sceneTable_ = readSceneTable(*config_.files);
  persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1);
  scene_ = std::make_unique<Scene>(*this, "Untitled", -1);
}

Engine::~Engine() {
  // Scenes first: their components may still reach services and the renderer on the way out.
  scene_.reset();
  persistent_.reset();
  services_.clear();
  renderer_.reset();
}

const SceneInfo* Engine::sceneInfo(const std::string& name) const {
  for (auto& s : sceneTable_)
    if (s.name == name) return &s;
  return nullptr;
}

const SceneInfo* Engine::sceneInfo(int buildIndex) const {
  for (auto& s : sceneTable_)
    if (s.buildIndex == buildIndex) return &s;
  return nullptr;
}

bool Engine::loadScene(const std::string& name) {
  const SceneInfo* info = sceneInfo(name);
  if (!info) {
    Log::error("no scene named \"" + name + "\" in the scene table");
    return false;
  }
  pendingScene_ = PendingScene{*info, time_.frame + 1};
  return true;
}

bool Engine::loadScene(int buildIndex) {
  const SceneInfo* info = sceneInfo(buildIndex);
  if (!info) {
    Log::error("no scene with build index " + std::to_string(buildIndex) + " in the scene table");
    return false;
  }
  pendingScene_ = PendingScene{*info, time_.frame};
  return true;
}

void Engine::openEmptyScene(const std::string& name, int buildIndex) {
  scene_.reset();  // the old scene's components see the services and the renderer as they go
  scene_ = std::make_unique<Scene>(*this, name, buildIndex);
  physicsAccumulator_ = 0;
}

bool Engine::openScene(const SceneInfo& info, std::string* error) {
  openEmptyScene(info.name, info.buildIndex);
  bool ok = true;
  if (!info.templatePath.empty()) {
    std::string err;
    Prefab t = templates_->load(info.templatePath, &err);
    if (!t || !templates_->buildScene(*t, *scene_, &err)) {
      Log::error("scene \"" + info.name + "\": " + err);
      if (error) *error = err;
      openEmptyScene(info.name, info.buildIndex);
      ok = false;
    }
  }
  if (onSceneLoaded) onSceneLoaded(*scene_);
  return ok;
}

void Engine::switchScene() {
  if (!pendingScene_ || pendingScene_->dueFrame > time_.frame) return;
  SceneInfo info = pendingScene_->info;
  pendingScene_.reset();
  openScene(info);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
  if (!object || !object->scene() || object->scene() == persistent_.get()) return;
  GameObject* root = &object->root();
  root->scene()->moveRootTo(root, *persistent_);
}

void Engine::tick(double frameTime) {
  // 1. time and input
  ++time_.frame;
  const double scaled = frameTime * std::max(0.f, time_.timeScale);
  time_.unscaledFrameTime = float(frameTime);
  time_.realClock += frameTime;
  time_.frameTime = float(scaled);
  time_.clock += scaled;
  input_.beginFrame();

  Scene* scenes[2] = {persistent_.get(), scene_.get()};

  // 2. start steps (wake steps already ran when the components were made)
  for (Scene* s : scenes) s->startPending(time_.frame);

  // 3. fixed physics steps
  physicsAccumulator_ += scaled;
  const double step = time_.fixedStep;
  int steps = 0;
  // The step is a float (1/60 rounds up by about 1e-9) against a double accumulator: the
  // margin must cover that, or every other frame would come up just short of a step.
  while (physicsAccumulator_ + 1e-6 >= step && steps < time_.maxStepsPerFrame) {
    for (Scene* s : scenes) {
      // A copy: a step may make a scene's first system of some kind (a notice handler).
      std::vector<SceneSystem*> systems = s->systems();
      for (SceneSystem* sys : systems) sys->fixedStep(float(step));
    }
    physicsAccumulator_ -= step;
    ++steps;
  }
  // A long stall is not caught up: the backlog beyond one step is dropped.
  if (physicsAccumulator_ > step) physicsAccumulator_ = step;

  // 4. per-frame steps
  for (Scene* s : scenes) s->updateComponents();
  for (Scene* s : scenes) {
    std::vector<SceneSystem*> systems = s->systems();
    for (SceneSystem* sys : systems) sys->lateUpdate();
  }

  // 5. timed steps
  for (Scene* s : scenes) s->timers().runDue(time_.clock, time_.frame);

  // 6. destruction, then scene switch
  for (Scene* s : scenes) s->flushDestroyed();
  switchScene();
  // Changes a busy save file could not take are tried again: at most one short wait a frame.
  prefs_->retryPending();

  // 7. render
  if (renderer_) renderer_->renderFrame(*this);
}

void Engine::setRenderer(std::unique_ptr<RenderBackend> renderer) {
  renderer_ = std::move(renderer);
}

Vec2 Engine::screenSize() const {
  if (screenSizeOverride_) return *screenSizeOverride_;
  if (renderer_) return renderer_->screenSize();
  return {1280, 720};
}

Camera* Engine::mainCamera() {
  Camera* first = nullptr;
  for (Camera* c : scene_->findComponents<Camera>()) {
    if (c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

Vec2 Engine::screenToWorld(Vec2 screen) {
  Camera* cam = mainCamera();
  if (!cam) return screen;
  return cam->screenToWorld(screen, screenSize());
}

Vec2 Engine::worldToScreen(Vec2 world) {
  Camera* cam = mainCamera();
  if (!cam) return world;
  return cam->worldToScreen(world, screenSize());
}

}  // namespace ink
