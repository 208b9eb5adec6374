/*
 * Judges a level by playing it in headless engines and watching for its win panel. The metadata
 * reader supplies the solution script and an optional star promise; a run object then opens the
 * play scene and steps frame by frame, feeding input, ticking the engine and recording the first
 * frame that shows the win. The proof plays the solution first and, only if that succeeds, a
 * second play without input. Lint findings are merged last and can turn a pass into a failure.
 * Each of these plays, and the lint, has its own engine and data directory, so no state passes
 * between them.
 */
#include "play/level_proof.h"

#include <system_error>

#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/io/scratch_dir.h"
#include "platform/store/prefs.h"
#include "play/basic_mode_gc.h"
#include "play/target.h"
#include "play/ui_control.h"
#include "save/keys.h"

namespace inkfall {

namespace {

// Each proof run gets a data directory of its own, so saved progress of the player (or of
// another run) never changes the result.
using ink::ScratchDir;

// The engine works in the directory that `dir` owns. Callers declare the directory before the
// engine, so that the engine is destroyed first.
std::unique_ptr<ink::Engine> headlessEngine(const ProofOptions& o, const ScratchDir& dir) {
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.dataDir = dir.path();
  cfg.resourceDir = o.resourceDir;
  return std::make_unique<ink::Engine>(cfg);
}

std::string fmtSeconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", s);
  return buf;
}

}  // namespace

// The array runs from the loosest entry to the strictest, hence the reversed names. With {2, 1,
// 1}, 1 stroke earns 3 stars, 2 or 3 strokes earn 2, 4 to 6 earn 1, and 7 earn none.
int starsForStrokes(const std::vector<int>& setupStar, int strokes) {
  if (setupStar.size() != 3) return -1;
  const int c = setupStar[0], b = setupStar[1], a = setupStar[2];
  if (strokes <= a) return 3;
  if (strokes <= a + b + 1) return 2;
  if (strokes <= a + b + c + 2) return 1;
  return 0;
}

bool readLevelMeta(ink::Engine& engine, int level, LevelMeta& out, std::string* error) {
  std::string path = levels::levelTemplate(level);
  std::string err;
  ink::Prefab t = engine.templates().load(path, &err);
  if (!t) {
    if (error) *error = err;
    return false;
  }
  const ink::json& meta = t->meta();
  std::string file = engine.templates().labelFor(path);
  if (!meta.is_object() || !meta.contains("solution")) {
    if (error) *error = file + ": /meta/solution: the level has no reference solution";
    return false;
  }
  // Filled locally and moved to `out` only at the end, so a failed read leaves the caller's value
  // untouched.
  LevelMeta m;
  if (!ink::PointerScript::fromJson(meta["solution"], m.solution, &err)) {
    if (error) *error = file + ": /meta/solution" + err;
    return false;
  }
  if (meta.contains("promisedStars")) {
    const ink::json& p = meta["promisedStars"];
    // The type test must come first, because get throws on a value that is not a number. The range
    // is checked in 64 bits, so a huge number can't wrap into 0-3 when narrowed to int.
    if (!p.is_number_integer() || p.get<int64_t>() < 0 || p.get<int64_t>() > 3) {
      if (error) *error = file + ": /meta/promisedStars: expected an integer 0-3";
      return false;
    }
    m.promisedStars = int(p.get<int64_t>());
  }
  out = std::move(m);
  return true;
}

// ------------------------------------------------------------------------------ LevelRun

LevelRun::LevelRun(ink::Engine& engine, int level) : engine_(engine), level_(level) {
  const ink::SceneInfo* play = engine.sceneInfo(levels::kPlayScene);
  if (!play) {
    error_ = "the scene table has no play scene (build index 2)";
    return;
  }
  // Has to be stored before the scene opens, since this is how the scene is told which level to
  // load.
  engine.prefs().setInt(keys::kLoadLevel, level);
  std::string err;
  if (!engine.openScene(*play, &err)) {
    error_ = err.empty() ? "the play scene could not be opened" : err;
    return;
  }
  // Taken after the opening, so elapsed times and script times both count from the opened level,
  // whatever the engine's clock showed before.
  start_ = engine.time().clock;
  if (!hud() || !winController()) {
    // The loader has logged the reader's message; name the level and what is missing.
    error_ = "level " + std::to_string(level) + " did not load (no MainUI with UIControl and " +
             "a win controller in the play scene)";
  }
}

LevelRun::LevelRun(ink::Engine& engine, int level, Following) : engine_(engine), level_(level) {
  start_ = engine.time().clock;
  if (!hud() || !winController())
    error_ = "level " + std::to_string(level) + " is not open (no MainUI with UIControl and " +
             "a win controller)";
}

LevelRun LevelRun::follow(ink::Engine& engine, int level) {
  return LevelRun(engine, level, Following{});
}

double LevelRun::elapsed() const { return engine_.time().clock - start_; }

// Script times are relative to the level's start, not to this call: a stroke at t = 1 is due one
// second after the level opened. A second call replaces the earlier player.
void LevelRun::play(const ink::PointerScript& script) {
  player_ = std::make_unique<ink::PointerPlayer>(script, start_);
}

// Looked up on every call instead of being cached, so the result always belongs to the current
// scene. It can be null, which callers check unless ok() has already ruled it out.
UIControl* LevelRun::hud() { return engine_.scene().findComponent<UIControl>("MainUI"); }

CountdownGC* LevelRun::winController() {
  return winControllerOf(engine_.scene().find("MainUI"));
}

// Input goes in before the tick so that this frame acts on it, and the level is examined
// afterwards so that a win is seen in the frame that produced it.
void LevelRun::step(double frameTime) {
  feed(frameTime);
  engine_.tick(frameTime);
  observeFrame();
}

void LevelRun::feed(double nextFrameTime) {
  if (player_) player_->feed(engine_, nextFrameTime);
}

// Both results latch: a countdown that later stops still counts as seen, and once the win time is
// set, the time, stars and strokes stay as they were in that first frame. A missing HUD leaves
// stars and strokes at -1.
void LevelRun::observeFrame() {
  if (!everCounted_) {
    CountdownGC* gc = winController();
    everCounted_ = gc && gc->counting();
  }
  if (wonAt_) return;
  CountdownGC* gc = winController();
  ink::GameObject* panel = gc ? gc->winGame.get() : nullptr;
  if (!panel || !panel->activeSelf()) return;
  wonAt_ = elapsed();
  UIControl* h = hud();
  starsAtWin_ = h ? h->countStar : -1;
  strokesAtWin_ = h ? h->tempCount : -1;
}

// ------------------------------------------------------------------------------ proof

namespace {

ProofResult playLevel(int level, const ProofOptions& options) {
  ProofResult r;
  r.level = level;
  // Returns a copy of the result as filled so far, so a failure still carries the stroke and frame
  // counts gathered before it.
  auto fail = [&](std::string why) {
    r.passed = false;
    r.reason = std::move(why);
    return r;
  };

  // The solution run.
  {
    ScratchDir dir("inkfall-proof");
    auto engine = headlessEngine(options, dir);
    LevelMeta meta;
    std::string err;
    if (!readLevelMeta(*engine, level, meta, &err)) return fail(err);
    r.solutionStrokes = int(meta.solution.strokes.size());

    LevelRun run(*engine, level);
    if (!run.ok()) return fail(run.error());
    run.play(meta.solution);
    // An explicit promise wins over the computed one, so a malformed setupStar fails here only
    // when the file makes no promise. The HUD is not null because ok() was checked above.
    r.promisedStars =
        meta.promisedStars.value_or(starsForStrokes(run.hud()->setupStar, r.solutionStrokes));
    if (r.promisedStars < 0) return fail("setupStar must have three entries");

    const double frame = engine->config().fixedFrameTime;
    // The limit is tested before each step, so the last frame may end slightly past it, and a win
    // in that frame still counts.
    while (!run.won() && run.elapsed() < options.winTimeLimit) {
      run.step(frame);
      ++r.frames;
    }
    if (!run.won()) {
      UIControl* h = run.hud();
      return fail("not won within " + fmtSeconds(options.winTimeLimit) + " s (" +
                  std::to_string(h ? h->tempCount : 0) + " of " +
                  std::to_string(r.solutionStrokes) + " strokes drawn" +
                  (run.everCounted() ? ", the box reached the goal but left it" : "") + ")");
    }
    r.strokes = run.strokesAtWin();
    r.stars = run.starsAtWin();
    r.secondsToWin = run.secondsToWin();
    // The promise is a minimum: 3 stars where 2 are promised passes, 2 where 3 are promised fails.
    if (r.stars < r.promisedStars)
      return fail("won with " + std::to_string(r.stars) + " stars, " +
                  std::to_string(r.promisedStars) + " promised (" + std::to_string(r.strokes) +
                  " strokes)");
  }

  // The idle run: no stroke, no win.
  if (options.checkIdle) {
    // No script is given to this run, so feeding it does nothing and the level moves only by
    // itself.
    ScratchDir dir("inkfall-proof");
    auto engine = headlessEngine(options, dir);
    LevelRun run(*engine, level);
    if (!run.ok()) return fail(run.error());
    const double frame = engine->config().fixedFrameTime;
    while (!run.won() && run.elapsed() < options.idleSeconds) {
      run.step(frame);
      ++r.frames;
    }
    // Reaching the goal without a stroke is recorded but does not fail the level; only a completed
    // win does.
    r.idleWon = run.won();
    r.idleCounted = run.everCounted();
    if (r.idleWon) return fail("won with no stroke after " + fmtSeconds(run.secondsToWin()) + " s");
  }

  r.passed = true;
  return r;
}

}  // namespace

// The lint runs even after a failed play, so one call can report both kinds of problem.
ProofResult proveLevel(int level, const ProofOptions& options) {
  ProofResult r = playLevel(level, options);
  if (!options.lint) return r;
  {
    ScratchDir dir("inkfall-lint");
    auto engine = headlessEngine(options, dir);
    r.findings = lintLevel(*engine, level);
  }
  // A level that did not load or has no solution is already told by the play's reason.
  if (!r.passed && r.solutionStrokes == 0) return r;
  // With no findings the play's verdict stands. Otherwise even a level that won becomes a failure,
  // with the findings as its reason.
  if (r.findings.empty()) return r;
  std::string lines;
  for (const LintFinding& f : r.findings) lines += (lines.empty() ? "" : "\n") + f.text();
  r.reason = r.passed ? lines : r.reason + "\n" + lines;
  r.passed = false;
  return r;
}

}  // namespace inkfall
