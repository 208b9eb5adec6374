// A long session in one process: the levels are played one after another from their reference
// solutions through the real HUD (won, then the next level; now and then a restart half way, or
// a trip home and through the level selection), with the store on disk and every tenth level
// drawn by the software renderer. Once every level and screen has been seen, resident memory
// must stay flat: a leak of a level's objects, bodies, pictures or sounds shows as growth over
// the cycles.
//
// INKFALL_SOAK_CYCLES sets the number of levels played (the test run uses two passes over the
// levels); the long run is `INKFALL_SOAK_CYCLES=1000 build/release/test_soak`, which prints the
// resident sizes as it goes. Under AddressSanitizer the resident size is mostly the sanitizer's
// own quarantine, so there the session is short and only its plays are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "menus/rate_game.h"
#include "platform/core/engine.h"
#include "platform/render/render_sdl.h"
#include "platform/ui/ui_controls.h"
#include "play/level_proof.h"
#include "play/ui_control.h"
#include "save/keys.h"
#include "support/harness.h"

#if defined(__SANITIZE_ADDRESS__)
#define INKFALL_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INKFALL_SOAK_ASAN 1
#endif
#endif

namespace inkfall {
namespace {

#ifdef INKFALL_SOAK_ASAN
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Growth allowed after warm-up, of the resident size at its end.
constexpr double kGrowthBound = 0.05;

long residentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int cyclesWanted(int levels) {
  if (const char* v = std::getenv("INKFALL_SOAK_CYCLES")) return std::max(1, std::atoi(v));
  return kSanitized ? 6 : 2 * levels;
}

struct Session {
  ink::testing::Harness h;  // the store in a temporary folder, as a player's
  std::vector<int> levels;  // every level with a reference solution, in order
  std::vector<ink::PointerScript> solutions;
  std::optional<LevelRun> run;
  double frame = h.engine().config().fixedFrameTime;
  int ratePrompts = 0;  // rate panels answered

  Session() {
    for (int level = 1; level <= 150; ++level) {
      LevelMeta meta;
      std::string err;
      if (!readLevelMeta(h.engine(), level, meta, &err)) continue;  // not written yet
      if (meta.solution.strokes.empty()) continue;
      levels.push_back(level);
      solutions.push_back(meta.solution);
    }
  }

  int frames(double seconds) const { return int(seconds / frame + 0.5); }
  bool playing() { return h.engine().activeBuildIndex() == levels::kPlayScene && run->hud(); }

  // Plays the level open now from its solution, for at most `seconds`; true when it is won.
  // The rate-the-game panel that every fifth win brings up at a level start is answered "not
  // now", as soon as it shows (drawing is back a tenth of a second later, well before a
  // solution's first stroke).
  bool play(size_t index, double seconds) {
    run->play(solutions[index]);
    for (int i = 0; i < frames(seconds) && !run->won(); ++i) {
      run->step(frame);
      if (auto* rate = h.scene().findComponent<RateGame>())
        if (rate->panelRate && rate->panelRate->activeSelf()) {
          ink::GameObject* notNow = rate->gameObject().findChild("Panel/Card/Not Now");
          if (!notNow || !notNow->getComponent<ink::Button>()) return false;
          notNow->getComponent<ink::Button>()->click();
          ++ratePrompts;
        }
    }
    return run->won();
  }
  // Runs frames until the level open now has been replaced by another play scene (a restart,
  // the next level), at most `seconds`; its solution's clock then starts on time.
  bool replaced(double seconds) {
    ink::Handle<UIControl> before(run->hud());
    for (int i = 0; i < frames(seconds); ++i) {
      h.run(1);
      if (!before.alive()) return playing();
    }
    return false;
  }
  // The level at `index` is open in the play scene: followed when the last cycle has just
  // opened it, else opened now.
  void open(size_t index, bool justOpened) {
    int level = levels[index];
    if (justOpened && playing() && h.prefs().getInt(keys::kLoadLevel) == level)
      run.emplace(LevelRun::follow(h.engine(), level));
    else
      run.emplace(h.engine(), level);
  }
};

TEST(Soak, LevelsPlayedForALongSessionKeepResidentMemoryFlat) {
  Session s;
  ASSERT_GE(s.levels.size(), 2u) << "levels with reference solutions";
  const int n = int(s.levels.size());
  const int cycles = cyclesWanted(n);
  // Warm-up: every level once, and every kind of cycle (restart, a trip home) at least once.
  const int warmUp = std::min(cycles, n + 8);

  std::vector<long> rss;
  int restarts = 0, trips = 0;
  size_t index = 0;
  bool justOpened = false;
  for (int c = 0; c < cycles; ++c) {
    SCOPED_TRACE("cycle " + std::to_string(c) + ", level " + std::to_string(s.levels[index]));
    // Every tenth cycle is drawn, as on screen (pictures, text and their caches take part),
    // into a small offscreen frame by the software renderer; the others run without pictures,
    // which keeps the session fast.
    if (c % 10 == 0) {
      std::string err;
      auto renderer = ink::SdlRenderer::offscreen({640, 360}, &err);
      ASSERT_TRUE(renderer) << err;
      s.h.engine().setRenderer(std::move(renderer));
    }
    s.open(index, justOpened);
    ASSERT_TRUE(s.run->ok()) << s.run->error();
    justOpened = false;
    if (c % 6 == 5) {
      // Restart half way: the same level comes again in the next cycle.
      s.play(index, 1.5);
      // The finger lifts (a stroke may be half drawn) before it presses restart.
      ink::Input& in = s.h.engine().input();
      if (in.pointerHeld()) in.mouseUp(in.pointerPosition());
      s.h.run(1);
      s.run->hud()->Reset();
      ASSERT_TRUE(s.replaced(1)) << "the restart opens the level again";
      justOpened = true;
      ++restarts;
    } else {
      ASSERT_TRUE(s.play(index, 40)) << "the reference solution wins";
      s.h.run(s.frames(1));  // the win panel as a player sees it
      if (c % 8 == 7) {
        // Home, then the level selection of the first mode, then on to the next level.
        s.run->hud()->GoHome();
        s.h.run(s.frames(1));
        ASSERT_TRUE(s.h.engine().loadScene("Basic Mode"));
        s.h.run(s.frames(1));
        ++trips;
      } else {
        // The next level, or its mode's level selection after the mode's last level.
        s.run->hud()->NextScene();
        justOpened = s.replaced(1);
      }
      index = (index + 1) % s.levels.size();
    }
    if (c % 10 == 0) s.h.engine().setRenderer(nullptr);
    rss.push_back(residentKb());
    if (std::getenv("INKFALL_SOAK_CYCLES") && (c + 1) % 50 == 0)
      std::printf("cycle %d: resident %ld kB, game clock %.0f s\n", c + 1, rss.back(),
                  s.h.engine().time().clock);
  }
  const double clock = s.h.engine().time().clock;
  std::printf(
      "soak: %d cycles (%d restarts, %d trips home, %d rate panels), %.0f s of game "
      "time; resident kB: first %ld, after warm-up %ld, end %ld, most %ld\n",
      cycles, restarts, trips, s.ratePrompts, clock, rss.front(), rss[size_t(warmUp - 1)],
      rss.back(), *std::max_element(rss.begin(), rss.end()));
  if (kSanitized || cycles <= warmUp) return;  // the plays were the check
  const long base = rss[size_t(warmUp - 1)];
  const long most = *std::max_element(rss.begin() + warmUp, rss.end());
  EXPECT_LE(double(most), double(base) * (1 + kGrowthBound))
      << "resident memory grew from " << base << " kB after warm-up to " << most << " kB";
}

}  // namespace
}  // namespace inkfall
