// The inkfall executable: reads the command line, picks the backends (a window, or an
// offscreen surface / nothing when headless), opens the first scene and runs the frame loop.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/demo.h"
#include "app/options.h"
#include "app/probe_levels.h"
#include "app/record_replay.h"
#include "app/startup.h"
#include "app/verify_levels.h"
#include "platform/audio/audio.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/io/window.h"
#include "platform/render/render.h"
#include "platform/render/render_sdl.h"
#include "platform/store/prefs.h"
#include "platform/ui/ui.h"
#include "save/keys.h"
#include "services/settings.h"

namespace inkapp {

namespace {

constexpr float kLongestFrame = 0.1f;  // seconds; a stall (window drag, breakpoint) counts as this

using Clock = std::chrono::steady_clock;

std::string sceneNames(const ink::Engine& engine) {
  std::string out = "Demo";
  for (auto& s : engine.sceneTable())
    if (s.name != "Demo") out += ", " + s.name;
  return out;
}

// Opens what the command line asks for. False (logged) when it cannot be opened.
bool openFirstScene(ink::Engine& engine, const Options& o) {
  if (o.level) {
    engine.prefs().setInt("load_level", *o.level);
    const ink::SceneInfo* play = engine.sceneInfo(2);
    if (!play) {
      ink::Log::error("--level: the play scene (build index 2) is not in the scene table");
      return false;
    }
    std::string err;
    if (!engine.openScene(*play, &err)) {
      ink::Log::error("--level " + std::to_string(*o.level) +
                      ": the play scene did not open: " + err);
      return false;
    }
    return true;
  }
  if (o.scene == "Demo") {
    openDemo(engine);
    return true;
  }
  if (!o.scene.empty()) {
    const ink::SceneInfo* info = engine.sceneInfo(o.scene);
    if (!info) {
      ink::Log::error("--scene: no scene named \"" + o.scene + "\" (known: " + sceneNames(engine) +
                      ")");
      return false;
    }
    std::string err;
    if (!engine.openScene(*info, &err)) {
      ink::Log::error("--scene " + o.scene + ": the scene did not open: " + err);
      return false;
    }
    return true;
  }
  // Nothing asked: the start scene, else (or when it is not there yet) the demo.
  if (const ink::SceneInfo* start = engine.sceneInfo(0)) {
    std::string err;
    if (engine.openScene(*start, &err)) return true;
    ink::Log::warning("the start scene did not open (" + err + "); showing the demo instead");
  }
  openDemo(engine);
  return true;
}

int run(const Options& o) {
  std::string sessionError;
  std::unique_ptr<InputSession> session = InputSession::create(o, &sessionError);
  if (!sessionError.empty()) {
    std::fprintf(stderr, "inkfall: %s\n", sessionError.c_str());
    return 2;
  }
  if (!o.headless) {
    if (std::optional<std::string> e = noDisplayError()) {
      std::fprintf(stderr, "inkfall: %s\n", e->c_str());
      return 1;
    }
  }
  std::string dataError;
  std::shared_ptr<const ink::FolderFiles> files = findGameData(&dataError);
  if (!files) {
    std::fprintf(stderr, "inkfall: %s\n", dataError.c_str());
    return 1;
  }
  Folders folders = chooseFolders(o.saveDir);
  ink::Log::openFile(folders.log / "inkfall.log");
  ink::Log::info(std::string("inkfall ") + INKFALL_VERSION + " starting; saves in " +
                 folders.saves.string() + ", data from " + files->where());

  ink::Engine::Config cfg;
  cfg.headless = o.headless;
  cfg.dataDir = folders.saves;
  cfg.resourceDir = files->folder();
  cfg.files = files;
  // The window outlives the engine: the renderer the engine owns must go before the window
  // it draws into (the other way round crashes on exit with GL drivers).
  std::unique_ptr<ink::Window> window;
  ink::Engine engine(cfg);
  if (engine.prefs().inUseByAnotherCopy()) {
    // Two copies on one save folder would each write back their own copy of the progress.
    const long pid = engine.prefs().otherCopyPid();
    const std::string who =
        "Another copy of Inkfall" + (pid > 0 ? " (process " + std::to_string(pid) + ")" : "") +
        " is already running with the saves in " + folders.saves.string() + ".";
    const std::string what =
        "Close it first, or start this one with --save-dir DIR for saves of its own.";
    std::fprintf(stderr, "inkfall: %s %s\n", who.c_str(), what.c_str());
    // Started from a desktop menu there is no terminal to read: say it in a box too.
    if (!o.headless)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Inkfall is already running",
                               (who + "\n\n" + what).c_str(), nullptr);
    return 1;
  }
  ink::useDesktopOpener(engine);
  // The sound device: SDL_mixer with a window, the silent one headless or when none opens. The
  // music and sound switches mute its groups, so it must exist before the first scene starts.
  engine.setService(ink::AudioDevice::create(o.headless));

  ink::SdlRenderer* renderer = nullptr;
  std::string err;
  if (!o.headless) {
    ink::Window::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    // --fullscreen asks for it this time; otherwise the window opens as it was last left.
    wo.fullscreen = o.fullscreen || engine.prefs().getInt(inkfall::keys::kFullscreen, 0) == 1;
    wo.appId = kAppId;
    window = ink::Window::open(wo, &err);
    if (!window) {
      ink::Log::error(err + " (no display? run with --headless)");
      return 1;
    }
    window->onFullscreenChanged = [&engine](bool on) {
      engine.prefs().setInt(inkfall::keys::kFullscreen, on ? 1 : 0);
    };
    if (std::optional<std::string> icon = engine.files().read("icon.svg", &err);
        !icon || !window->setIcon(*icon, 128, &err))
      ink::Log::warning("the window's icon " + engine.files().label("icon.svg") + ": " + err);
    auto r = ink::SdlRenderer::forWindow(window->sdl(), &err);
    if (!r) {
      ink::Log::error(err);
      return 1;
    }
    renderer = r.get();
    ink::Log::info("renderer: " + renderer->driverName());
    engine.setRenderer(std::move(r));
  } else if (!o.screenshot.empty()) {
    auto r = ink::SdlRenderer::offscreen({float(o.width), float(o.height)}, &err);
    if (!r) {
      ink::Log::error(err);
      return 1;
    }
    renderer = r.get();
    engine.setRenderer(std::move(r));
  } else {
    engine.setRenderer(
        std::make_unique<ink::NullRenderBackend>(ink::Vec2{float(o.width), float(o.height)}));
  }

  if (!openFirstScene(engine, o)) return 1;
  if (session) session->begin(engine);

  // Recording and replaying run at the fixed frame time, so a replay plays exactly as recorded.
  bool fixed = o.headless || o.fixedTime || session;
  auto last = Clock::now();
  int status = 0;
  while (!engine.quitRequested()) {
    auto frameStart = Clock::now();
    if (window && !window->pumpEvents(engine)) break;
    // Touch sizes are in window points; a HiDPI window has more pixels to each.
    if (window) ink::UIEvents::of(engine).pixelsPerPoint = window->pixelScale(engine.screenSize()).x;
    double dt = engine.config().fixedFrameTime;
    if (!fixed && engine.time().frame > 0) {
      dt = std::chrono::duration<double>(frameStart - last).count();
      dt = std::clamp(dt, 0.0, double(kLongestFrame));
    }
    last = frameStart;
    bool lastFrame = o.frames > 0 && engine.time().frame + 1 >= uint64_t(o.frames);
    if (renderer && lastFrame && !o.screenshot.empty()) renderer->setCapture(true);
    if (session) session->beforeTick(engine, dt);
    engine.tick(dt);
    if (session) session->afterTick(engine);
    if (session && session->done(engine)) break;
    if (lastFrame) {
      if (!o.screenshot.empty()) {
        if (!renderer || renderer->lastFrame().empty() ||
            !renderer->lastFrame().save(o.screenshot, &err)) {
          ink::Log::error("--screenshot: cannot write " + o.screenshot.string() + ": " + err);
          status = 1;
        } else {
          ink::Log::info("wrote frame " + std::to_string(engine.time().frame) + " to " +
                         o.screenshot.string());
        }
      }
      break;
    }
    // A recorded or replayed play runs at the fixed frame time but in real time, as played.
    if (window && (!fixed || session)) {
      int fps = std::max(1, engine.time().targetFrameRate);
      auto due = frameStart + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(1.0 / fps));
      std::this_thread::sleep_until(due);
    }
  }
  if (session && session->finish(engine) != 0) status = 1;
  ink::Log::info("inkfall stopping after " + std::to_string(engine.time().frame) + " frames");
  return status;
}

}  // namespace

}  // namespace inkapp

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  inkapp::ParseResult parsed = inkapp::parseOptions(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "inkfall: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(inkapp::usage().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::puts("inkfall " INKFALL_VERSION);
    return 0;
  }
  if (parsed.options.command == "verify-levels")
    return inkapp::runVerifyLevels(parsed.options.arguments);
  if (parsed.options.command == "probe-levels")
    return inkapp::runProbeLevels(parsed.options.arguments);
  int status = inkapp::run(parsed.options);
  SDL_Quit();
  return status;
}
