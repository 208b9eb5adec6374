// The level lint: what a player sees wrong in a level before playing it, found from the level
// as it opens. Part of the level proof (so `inkfall verify-levels` and the level tests run it).
//
// Rules (the `rule` of a finding):
//   "floating"    fixed geometry that hangs a small gap (up to LintOptions::floatGap) above
//                 other ground without touching it or anything else that could carry it
//                 (machines, colliders that sweep, ride their rails and posts instead);
//   "overlap"     a moving body that starts inside another body or inside fixed geometry;
//   "box-in-goal" a "BoxCheck" body that starts inside the goal zone "Target";
//   "hidden-goal" the goal zone or its flag mostly covered by something drawn in front of it;
//   "solution"    the level file has no (readable) reference solution;
//   "text"        the level has no title or idea ("meta"), or shows a label without text;
//   "hint"        the hint path starts farther than LintOptions::hintDistance from every point
//                 of the reference solution (the shell's placeholder, or a stale stroke);
//   "colour"      something solid that nothing draws, or a shape drawn without any paint;
//   "style"       fixed geometry not drawn in the fixed style, or a moving body or a machine
//                 drawn in it (the palette is data/level_styles.json).
// Each finding names the level file and the object path from the level's root
// ("Target/Flag"), as references in level files are written.
#pragma once

#include <string>
#include <vector>

namespace ink {
class Engine;
}

namespace inkfall {

struct LintFinding {
  std::string rule;
  std::string file;    // "data/Level/013.json"
  std::string object;  // object path from the level root; empty for the file as a whole
  std::string message;
  // "data/Level/013.json: Target/Flag: the flag is hidden: ... [hidden-goal]"
  std::string text() const;
};

struct LintOptions {
  float floatGap = 0.5f;       // world units: a gap up to this under fixed geometry looks wrong
  float touching = 0.02f;      // world units: closer than this counts as resting on
  float overlapDepth = 0.03f;  // world units a body may start sunk into another (resting slop)
  float hiddenShare = 0.5f;    // share of the goal's or the flag's area that may be covered
  float hintDistance = 1.0f;   // world units from the hint's first point to the solution
};

// Lints Level/NNN in `engine` (which it opens in the play scene). Empty when the level is clean.
std::vector<LintFinding> lintLevel(ink::Engine& engine, int level, const LintOptions& options = {});

}  // namespace inkfall
