// The difficulty probe: a level is tried with a fixed family of candidate strokes (lines, arcs
// and zig-zags of several lengths, positions and angles over the drawable area, taps, and a
// few combinations of two or three strokes), each played headless in a fresh engine until the
// win is decided or a time limit passes. The share of candidates that win is the level's
// measured difficulty: a level that 60 % of random strokes win is easier than one that 2 % win.
//
// The family depends only on the seed, the level's number and what the level looks like when
// it opens (start points are drawn again where a player could not start a stroke: on ground,
// walls, no-draw areas or the HUD). In a level with an elevator every second candidate also
// holds one of the elevator's HUD buttons for a while, before its first stroke or between two
// of its strokes. In a level with a truck every candidate also drives it as the reference
// solution does: the solution's button and key holds, moved so they fall between the
// candidate's strokes where they fell between the solution's. Every candidate runs in an engine
// of its own, so the
// results are the same whatever the number of threads and whichever thread runs a candidate.
// `inkfall probe-levels` and the probe's tests and benchmark share this code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/io/pointer_script.h"

namespace inkfall {

// One candidate: what it draws, as the pointer script a player's finger would make.
struct Candidate {
  int index = 0;      // place in the level's family, from 0
  std::string kind;   // "tap", "line", "arc", "zigzag" or "combo"
  std::string label;  // e.g. "line 4.5 at (-3.1, 0.8) 30 deg"
  double length = 0;  // world units the finger travels, all strokes together
  int strokes = 0;
  bool holds = false;  // holds a HUD button (an elevator's) before or between its strokes
  ink::PointerScript script;
};

// Where candidates may start: the world rectangle the camera shows, less a margin, and a test
// that a point there is free to start a stroke.
struct DrawArea {
  ink::Vec2 min{-8.4f, -4.5f};
  ink::Vec2 max{8.4f, 4.5f};
  std::function<bool(ink::Vec2)> canStart;  // empty: everywhere in the rectangle
};

// A HUD button that moves something while it is held, and how long it takes to move it all the
// way (the elevator's "Elevate Up" and the seconds from where the lift starts to its upper stop).
struct HoldButton {
  std::string name;
  double fullSeconds = 0;
};

// The family for `level`: `count` candidates, the same ones for the same seed, level, area and
// buttons. The strokes do not depend on the buttons: a level without any gets the same
// candidates as one with them, less the holds.
std::vector<Candidate> candidateFamily(uint64_t seed, int level, int count, const DrawArea& area,
                                       const std::vector<HoldButton>& buttons = {});
// `candidate` with the drive input of `solution` (its button and key holds) added. A hold
// that the solution makes after its k-th stroke comes after the candidate's k-th stroke (after
// its last when it has fewer), as long after that stroke's end as in the solution, and the
// holds of one such group keep their times to each other. Nothing overlaps: a group starts no
// sooner than half a second after the stroke before it, and the candidate's strokes (with any
// button they hold before them) come later by as much as it takes to start half a second after
// the group before them.
ink::PointerScript withDriveInput(const ink::PointerScript& candidate,
                                  const ink::PointerScript& solution);
// The elevator buttons of the level playing in `engine` that would move a lift, with the
// longest time any of its lifts needs to reach that stop from where it stands.
std::vector<HoldButton> elevatorButtons(ink::Engine& engine);

struct ProbeOptions {
  uint64_t seed = 1;
  int candidates = 200;  // per level
  int threads = 0;       // 0: one per core
  // Game seconds a candidate gets after its last stroke to have the win decided (the box in the
  // goal through the countdown). Spinners, dominoes and long rolls often bring the box in 12-24 s
  // after the stroke, so this is generous; a play in which nothing moves any more ends sooner.
  double settleSeconds = 20;
  std::filesystem::path resourceDir;  // empty: the game's data directory
  // Called (from any thread, one call at a time) after every finished candidate.
  std::function<void(int level, int done, int total)> progress;
};

// What one candidate did.
struct CandidateResult {
  bool drew = false;  // at least one stroke was made
  bool won = false;   // the win was decided (the countdown reached its end)
  int stars = -1;     // rating at the win
  double secondsToWin = -1;
  uint64_t frames = 0;
};

struct LevelProbe {
  int level = 0;
  std::string title;
  std::string error;  // the level could not be probed; nothing else is set
  int tried = 0;
  int drawn = 0;  // candidates that made at least one stroke
  int wins = 0;
  int threeStarWins = 0;
  int holding = 0;      // candidates that hold an elevator button
  int holdingWins = 0;  // of those, the ones that win
  // Button and key holds of the reference solution that every candidate replays as well (a
  // level with a truck); 0 elsewhere.
  int driveHolds = 0;
  // The winning candidate whose finger travels least (the first such in the family on a tie).
  std::optional<Candidate> shortestWin;
  bool tapWins = false;
  // The level's shortest sensible stroke (world units) and whether one candidate of a single
  // stroke shorter than it wins.
  double sensibleLength = 0;
  bool shortWins = false;
  uint64_t frames = 0;    // frames simulated, all candidates together
  double cpuSeconds = 0;  // time the threads spent on this level's candidates
  double winShare() const { return tried ? double(wins) / tried : 0; }
  double threeStarShare() const { return tried ? double(threeStarWins) / tried : 0; }
};

// Plays `candidate` in a fresh headless engine.
CandidateResult runCandidate(int level, const Candidate& candidate, const ProbeOptions& options);

// Probes levels `first` to `last` on options.threads threads.
std::vector<LevelProbe> probeLevels(int first, int last, const ProbeOptions& options);

// The shortest sensible stroke of a level: "meta.sensibleStroke" (world units) when the level
// says, else half the shortest stroke of its reference solution.
double sensibleStrokeLength(const nlohmann::json& meta);
// World units a finger travels along one stroke.
double strokeLength(const std::vector<ink::PointerPoint>& stroke);

// The probe's results as a table for a terminal, as CSV and as JSON.
std::string probeTable(const std::vector<LevelProbe>& probes);
std::string probeCsv(const std::vector<LevelProbe>& probes);
nlohmann::json probeJson(const std::vector<LevelProbe>& probes, const ProbeOptions& options);

}  // namespace inkfall
