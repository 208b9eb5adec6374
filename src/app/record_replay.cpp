/*
 * Records a level's pointer input as a JSON script, or feeds such a script back into the level and
 * reports whether it won. create settles the mode, and recording wins when both paths are given.
 * begin needs an open level; beforeTick and afterTick then go around each frame, and finish comes
 * last. A recording stays in recorder_ until finish writes it, while a replay runs through run_,
 * whose win time in wonAtClock_ tells done when to end.
 */
#include "app/record_replay.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/options.h"
#include "platform/base/log.h"
#include "platform/store/prefs.h"
#include "play/level_proof.h"
#include "save/keys.h"

namespace inkapp {

namespace {

constexpr double kAfterWin = 0.5;      // seconds a headless replay goes on after the win
constexpr double kAfterScript = 30.0;  // seconds it waits for a win after the last point

}  // namespace

std::unique_ptr<InputSession> InputSession::create(const Options& o, std::string* error) {
  if (o.record.empty() && o.replay.empty()) return nullptr;
  auto s = std::unique_ptr<InputSession>(new InputSession());
  s->level_ = o.level.value_or(0);
  s->headless_ = o.headless;
  if (!o.record.empty()) {
    // Find out now, not after a long play, that the file cannot be written.
    std::ofstream probe(o.record, std::ios::app);
    // Append mode creates a missing file but keeps an existing one's contents; finish is what
    // truncates it.
    if (!probe) {
      *error = "--record: cannot write " + o.record.string();
      return nullptr;
    }
    s->recording_ = true;
    s->file_ = o.record;
    return s;
  }
  s->file_ = o.replay;
  std::ifstream in(o.replay, std::ios::binary);
  if (!in) {
    *error = "--replay: cannot read " + o.replay.string();
    return nullptr;
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string why;
  if (!ink::PointerScript::fromText(text, s->script_, &why)) {
    *error = "--replay: " + o.replay.string() + ": " + why;
    return nullptr;
  }
  s->stopsItself_ = o.headless && o.frames <= 0;
  return s;
}

InputSession::~InputSession() = default;

void InputSession::begin(ink::Engine& engine) {
  if (recording_) {
    restartRecording(engine);
    // Restart and next level open the play scene again: the recording is of the latest play.
    auto previous = engine.onSceneLoaded;
    // The callback captures this, so the session must outlive the engine's scene loads. It only
    // raises a flag, which afterTick acts on.
    engine.onSceneLoaded = [this, previous](ink::Scene& scene) {
      if (previous) previous(scene);
      sceneReloaded_ = true;
    };
    return;
  }
  // The level is already open; follow it and feed the script from its start.
  run_ = std::make_unique<inkfall::LevelRun>(inkfall::LevelRun::follow(engine, level_));
  run_->play(script_);
}

void InputSession::restartRecording(ink::Engine& engine) {
  recorder_ = std::make_unique<ink::PointerRecorder>(engine.time().clock);
  level_ = engine.prefs().getInt(inkfall::keys::kLoadLevel, level_);
}

void InputSession::beforeTick(ink::Engine& engine, double frameTime) {
  if (run_) run_->feed(frameTime);
}

void InputSession::afterTick(ink::Engine& engine) {
  if (recording_) {
    // The swap comes before capture, so the first capture after a reload goes to the new recorder
    // and the earlier play's input is dropped.
    if (sceneReloaded_) {
      sceneReloaded_ = false;
      restartRecording(engine);
    }
    if (recorder_) recorder_->capture(engine);
    return;
  }
  if (!run_) return;
  run_->observeFrame();
  // wonAtClock_ is set once, so the win is logged a single time and done measures from a fixed
  // moment.
  if (run_->won() && !wonAtClock_) {
    wonAtClock_ = engine.time().clock;
    ink::Log::info(outcome());
  }
}

bool InputSession::done(const ink::Engine& engine) const {
  if (!stopsItself_ || !run_) return false;
  // A win at clock 12.0 ends the run at 12.5; without a win, an 8 s script gives up at 38 s
  // elapsed.
  if (wonAtClock_) return engine.time().clock >= *wonAtClock_ + kAfterWin;
  return run_->elapsed() >= script_.duration() + kAfterScript;
}

std::string InputSession::outcome() const {
  if (!run_) return "";
  char buf[160];
  if (run_->won())
    std::snprintf(buf, sizeof buf, "replay: level %d won in %.2f s with %d star%s (%d stroke%s)",
                  level_, run_->secondsToWin(), run_->starsAtWin(),
                  run_->starsAtWin() == 1 ? "" : "s", run_->strokesAtWin(),
                  run_->strokesAtWin() == 1 ? "" : "s");
  else
    std::snprintf(buf, sizeof buf, "replay: level %d not won after %.2f s", level_,
                  run_->elapsed());
  return buf;
}

int InputSession::finish(ink::Engine& engine) {
  if (!recording_) {
    std::string line = outcome();
    if (line.empty()) return 0;
    // afterTick has already logged a win, so only the other outcome is logged here; the terminal
    // gets the line either way.
    if (!wonAtClock_) ink::Log::info(line);
    std::printf("%s\n", line.c_str());
    return 0;
  }
  const ink::PointerScript s = recorder_ ? recorder_->script() : ink::PointerScript{};
  std::ofstream out(file_);
  out << s.toJson().dump() << "\n";
  // Closing flushes the buffer, so the check below also catches a write that fails late, as on a
  // full disk.
  out.close();
  if (!out) {
    ink::Log::error("--record: cannot write " + file_.string());
    return 1;
  }
  auto count = [](size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string held;
  if (!s.buttons.empty()) held += ", " + count(s.buttons.size(), "button hold");
  if (!s.keys.empty()) held += ", " + count(s.keys.size(), "key hold");
  if (!s.joystick.empty()) held += ", " + count(s.joystick.size(), "joystick drag");
  char buf[300];
  std::snprintf(buf, sizeof buf, "record: %s%s of level %d written to %s",
                count(s.strokes.size(), "stroke").c_str(), held.c_str(), level_,
                file_.string().c_str());
  ink::Log::info(buf);
  std::printf("%s\n", buf);
  return 0;
}

}  // namespace inkapp
