// --record FILE and --replay FILE for a --level run: the player's input as a pointer script
// (strokes, held HUD buttons and keys: the same JSON as a level's reference solution), written
// when the game exits, and
// played back on the game clock. Both run every frame at the fixed frame time (1/60 s), so a
// replay goes exactly as the recorded play went, in the window or headless.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/io/pointer_script.h"

namespace inkfall {
class LevelRun;
}

namespace inkapp {

struct Options;

class InputSession {
 public:
  // Null (and no error) when the command line asks for neither.
  static std::unique_ptr<InputSession> create(const Options& options, std::string* error);
  ~InputSession();

  // The level has just been opened: its clock starts now.
  void begin(ink::Engine& engine);
  // Around every frame.
  void beforeTick(ink::Engine& engine, double frameTime);
  void afterTick(ink::Engine& engine);
  // A headless replay without --frames ends by itself: soon after the win, or 30 s after the
  // script's last point.
  bool done(const ink::Engine& engine) const;
  // Writes the recording / reports the replay's outcome. Returns an exit status (0 fine).
  int finish(ink::Engine& engine);

  // "replay: level 3 won in 4.25 s with 3 stars" (or not won), for the log and the terminal.
  std::string outcome() const;

 private:
  InputSession() = default;
  void restartRecording(ink::Engine& engine);

  bool recording_ = false;
  std::filesystem::path file_;
  int level_ = 0;
  bool headless_ = false;
  bool stopsItself_ = false;
  ink::PointerScript script_;  // the replayed script
  std::unique_ptr<ink::PointerRecorder> recorder_;
  std::unique_ptr<inkfall::LevelRun> run_;
  bool sceneReloaded_ = false;
  std::optional<double> wonAtClock_;
};

}  // namespace inkapp
