// The level proof: a level is good when its reference solution, replayed headless, wins it
// with the stars the level promises, and when the level is not won with no stroke at all.
// Tests, `inkfall verify-levels` and the executable's --replay share this code.
//
// A level file keeps its reference solution in its "meta":
//   "meta": {"solution": {"strokes": [[[t, x, y], ...], ...]}, "promisedStars": 3}
// t is seconds since the level started (the play scene opened), x and y world units. A solution
// may also hold HUD buttons and keys ("buttons", "keys": see platform/io/pointer_script.h).
// "promisedStars" is optional; without it the promise is the rating the solution's stroke count
// earns under the level's setupStar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/io/pointer_script.h"
#include "play/level_lint.h"

namespace inkfall {

class CountdownGC;
class UIControl;

// Stars a stroke count earns under setupStar = [c, b, a]: 3 up to a strokes, 2 up to
// a + b + 1, 1 up to a + b + c + 2, else 0. -1 when setupStar does not have three entries.
int starsForStrokes(const std::vector<int>& setupStar, int strokes);

// What a level file says about its proof.
struct LevelMeta {
  ink::PointerScript solution;
  std::optional<int> promisedStars;  // explicit promise, if the file makes one
};
// Reads "meta" of Level/NNN. False with `error` set when the template or its solution is bad.
bool readLevelMeta(ink::Engine& engine, int level, LevelMeta& out, std::string* error);

// One play of one level in an engine: stores "load_level", opens the play scene, feeds a
// pointer script in on the game clock and watches for the win panel.
class LevelRun {
 public:
  // Opens the play scene with `level` now. Check ok() / error() afterwards.
  LevelRun(ink::Engine& engine, int level);
  // Follows the level the engine has just opened (the executable opens it itself); its clock
  // starts now.
  static LevelRun follow(ink::Engine& engine, int level);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int level() const { return level_; }
  double startClock() const { return start_; }  // game clock when the level opened
  double elapsed() const;                       // seconds since then

  // Input to replay; fed before each frame from now on.
  void play(const ink::PointerScript& script);
  bool scriptFinished() const { return !player_ || player_->finished(); }

  // One frame: feeds the script's input due in it, ticks the engine, then looks at the level.
  void step(double frameTime);
  void step() { step(engine_.config().fixedFrameTime); }
  // The same in two halves, for a loop that ticks the engine itself.
  void feed(double nextFrameTime);
  void observeFrame();

  // The win panel is up. Read after a step; the first frame it is seen is remembered.
  bool won() const { return wonAt_.has_value(); }
  double secondsToWin() const { return wonAt_.value_or(-1); }
  int starsAtWin() const { return starsAtWin_; }
  int strokesAtWin() const { return strokesAtWin_; }
  // The box entered the goal zone at some frame (the countdown began).
  bool everCounted() const { return everCounted_; }

  UIControl* hud();
  CountdownGC* winController();

 private:
  struct Following {};
  LevelRun(ink::Engine& engine, int level, Following);

  ink::Engine& engine_;
  int level_;
  std::string error_;
  double start_ = 0;
  std::unique_ptr<ink::PointerPlayer> player_;
  std::optional<double> wonAt_;
  int starsAtWin_ = -1;
  int strokesAtWin_ = -1;
  bool everCounted_ = false;
};

struct ProofOptions {
  double winTimeLimit = 30;  // game seconds the solution gets to win
  double idleSeconds = 15;   // game seconds with no stroke that must not win
  bool checkIdle = true;
  bool lint = true;  // the level lint's findings fail the proof too
  std::filesystem::path resourceDir;  // empty: the game's data directory
};

struct ProofResult {
  int level = 0;
  bool passed = false;
  std::string reason;       // why it failed; empty when it passed
  int solutionStrokes = 0;  // strokes in the reference solution
  int strokes = -1;         // strokes the HUD counted when the level was won
  int stars = -1;           // rating when the level was won
  int promisedStars = -1;
  double secondsToWin = -1;  // from the level start
  bool idleWon = false;      // won with no stroke (a fault)
  bool idleCounted = false;  // the box reached the goal with no stroke (the countdown began)
  std::vector<LintFinding> findings;  // what the level lint found
  uint64_t frames = 0;                // frames run in both plays together
};

// Proves one level in fresh headless engines with their own temporary data directories: the
// lint, the solution run and the idle run. The reason names the first failure; lint findings
// come after a failed play, each on its own line.
ProofResult proveLevel(int level, const ProofOptions& options = {});

}  // namespace inkfall
