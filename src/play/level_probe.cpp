#include "play/level_probe.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "drawing/drawing_controller.h"
#include "mechanisms/car_control.h"
#include "mechanisms/elevate_control.h"
#include "mechanisms/gravity_car.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "play/basic_mode_gc.h"
#include "play/level_proof.h"
#include "play/target.h"
#include "play/ui_control.h"
#include "save/keys.h"

namespace inkfall {

namespace {

using ink::Vec2;

// ------------------------------------------------------------------ seeded numbers

// SplitMix64: small, fast and the same on every machine (the standard library's distributions
// are not), which is what a seeded family needs.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return int(next() % uint64_t(n)); }
  template <class T, size_t N>
  T pick(const T (&values)[N]) {
    return values[below(int(N))];
  }

 private:
  uint64_t state_;
};

uint64_t candidateSeed(uint64_t seed, int level, int index) {
  Random r(seed ^ (uint64_t(level) << 32) ^ uint64_t(index) * 0xD1B54A32D192ED03ull);
  r.next();
  return r.next();
}

// ------------------------------------------------------------------ shapes of strokes

// The finger moves about 6 units a second, one point a frame: the pace of the reference
// solutions, slow enough for the pen (which chases the finger) to keep up.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.1f;          // world units between the finger's points
constexpr double kFirstStroke = 0.5;   // s after the level opens
constexpr double kBetweenStrokes = 1;  // s between one stroke's end and the next one's start
constexpr double kTapHold = 0.1;       // s a tap is held
constexpr double kAfterHold = 0.5;     // s between letting go of a button and the next stroke

// How long a button is held, as a share of the time its lift needs for the whole way: short
// nudges to a little past the stop (the lift waits there).
constexpr double kHoldShares[] = {0.2, 0.4, 0.6, 0.8, 1.0, 1.2};

// Lengths, world units: from barely a mark to most of the view's width.
constexpr float kLengths[] = {0.6f, 1.2f, 2.f, 3.f, 4.5f, 6.f, 8.f};
constexpr float kComboLengths[] = {0.6f, 1.2f, 2.f, 3.f, 4.5f};

Vec2 clampTo(const DrawArea& a, Vec2 p) {
  return {std::clamp(p.x, a.min.x, a.max.x), std::clamp(p.y, a.min.y, a.max.y)};
}

Vec2 startPoint(Random& r, const DrawArea& a) {
  Vec2 p;
  for (int tries = 0; tries < 64; ++tries) {
    p = {float(r.between(a.min.x, a.max.x)), float(r.between(a.min.y, a.max.y))};
    if (!a.canStart || a.canStart(p)) return p;
  }
  return p;  // a level with hardly any free room: the stroke may still trace out of the wall
}

// Resamples a polyline at the finger's pace and keeps it on the screen.
std::vector<Vec2> paced(const std::vector<Vec2>& path, const DrawArea& a) {
  std::vector<Vec2> out{clampTo(a, path.front())};
  float carry = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    Vec2 from = path[i - 1], to = path[i];
    float seg = ink::distance(from, to);
    float at = kStep - carry;
    while (at <= seg) {
      out.push_back(clampTo(a, from + (to - from) * (at / seg)));
      at += kStep;
    }
    carry = seg - (at - kStep);
  }
  if (ink::distance(out.back(), clampTo(a, path.back())) > 1e-4f)
    out.push_back(clampTo(a, path.back()));
  return out;
}

std::string fmt(const char* f, double a, double b = 0, double c = 0, double d = 0, double e = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c, d, e);
  return buf;
}

struct Shape {
  std::vector<Vec2> points;
  std::string label;
};

Shape line(Random& r, const DrawArea& a, const float* lengths, int n) {
  Vec2 s = startPoint(r, a);
  float len = lengths[r.below(n)];
  float deg = float(r.below(24)) * 15;  // every 15 degrees
  Vec2 d = ink::rotate({1, 0}, deg * ink::kPi / 180);
  return {{s, s + d * len}, fmt("line %.1f at (%.1f, %.1f) %.0f deg", len, s.x, s.y, deg)};
}

Shape arc(Random& r, const DrawArea& a, const float* lengths, int n) {
  Vec2 s = startPoint(r, a);
  float chord = lengths[r.below(n)];
  float deg = float(r.below(24)) * 15;
  // Bend: the arc's height over its chord, either side (a bowl or a hump).
  float bend = float(r.between(0.15, 0.5)) * (r.below(2) ? 1 : -1);
  Vec2 d = ink::rotate({1, 0}, deg * ink::kPi / 180), nrm{-d.y, d.x};
  std::vector<Vec2> pts;
  const int segs = 24;
  for (int i = 0; i <= segs; ++i) {
    float t = float(i) / segs;
    float h = 4 * bend * chord * t * (1 - t);  // a parabola through both ends
    pts.push_back(s + d * (chord * t) + nrm * h);
  }
  return {pts, fmt("arc %.1f at (%.1f, %.1f) %.0f deg bend %+.2f", chord, s.x, s.y, deg, bend)};
}

// A scribble back and forth across a direction: much ink in little room, the heavy stroke.
Shape zigzag(Random& r, const DrawArea& a, const float* lengths, int n) {
  Vec2 s = startPoint(r, a);
  float len = std::max(0.6f, lengths[r.below(n)] * 0.5f);
  float deg = float(r.below(24)) * 15;
  float amp = float(r.between(0.3, 1.0));
  float pitch = float(r.between(0.2, 0.5));
  Vec2 d = ink::rotate({1, 0}, deg * ink::kPi / 180), nrm{-d.y, d.x};
  std::vector<Vec2> pts{s};
  int teeth = std::max(2, int(len / pitch));
  for (int i = 1; i <= teeth; ++i)
    pts.push_back(s + d * (len * float(i) / teeth) + nrm * (i % 2 ? amp : 0.f));
  return {pts, fmt("zigzag %.1f x %.1f at (%.1f, %.1f) %.0f deg", len, amp, s.x, s.y, deg)};
}

Shape anyShape(Random& r, const DrawArea& a) {
  const int n = int(std::size(kComboLengths));
  switch (r.below(3)) {
    case 0:
      return line(r, a, kComboLengths, n);
    case 1:
      return arc(r, a, kComboLengths, n);
    default:
      return zigzag(r, a, kComboLengths, n);
  }
}

// Appends a stroke along `points` starting at `t`; returns the time it ends.
double addStroke(ink::PointerScript& script, const std::vector<Vec2>& points, double t) {
  std::vector<ink::PointerPoint> stroke;
  for (Vec2 p : points) {
    stroke.push_back({t, p});
    t += kFrame;
  }
  t -= kFrame;
  stroke.push_back({t + kFrame, points.back()});  // held a frame, then lifted
  script.strokes.push_back(std::move(stroke));
  return t + kFrame;
}

}  // namespace

// ------------------------------------------------------------------ the family

double strokeLength(const std::vector<ink::PointerPoint>& stroke) {
  double len = 0;
  for (size_t i = 1; i < stroke.size(); ++i)
    len += ink::distance(stroke[i - 1].world, stroke[i].world);
  return len;
}

double sensibleStrokeLength(const nlohmann::json& meta) {
  if (meta.is_object() && meta.contains("sensibleStroke") && meta["sensibleStroke"].is_number())
    return meta["sensibleStroke"].get<double>();
  ink::PointerScript solution;
  if (!meta.is_object() || !meta.contains("solution") ||
      !ink::PointerScript::fromJson(meta["solution"], solution, nullptr))
    return 0;
  double shortest = -1;
  for (auto& s : solution.strokes) {
    double l = strokeLength(s);
    if (shortest < 0 || l < shortest) shortest = l;
  }
  return shortest < 0 ? 0 : shortest / 2;
}

std::vector<Candidate> candidateFamily(uint64_t seed, int level, int count, const DrawArea& area,
                                       const std::vector<HoldButton>& buttons) {
  std::vector<Candidate> out;
  out.reserve(size_t(std::max(0, count)));
  const int n = int(std::size(kLengths));
  for (int i = 0; i < count; ++i) {
    Random r(candidateSeed(seed, level, i));
    Candidate c;
    c.index = i;
    // A fixed mix in every 20: 1 tap, 7 lines, 5 arcs, 3 zig-zags, 3 pairs, 1 triple.
    const int slot = i % 20;
    std::vector<Shape> parts;
    if (slot == 0) {
      c.kind = "tap";
      Vec2 p = startPoint(r, area);
      c.script.strokes.push_back({{kFirstStroke, p}, {kFirstStroke + kTapHold, p}});
      c.label = fmt("tap at (%.1f, %.1f)", p.x, p.y);
      c.strokes = 1;
      out.push_back(std::move(c));
      continue;
    }
    if (slot <= 7) {
      c.kind = "line";
      parts.push_back(line(r, area, kLengths, n));
    } else if (slot <= 12) {
      c.kind = "arc";
      parts.push_back(arc(r, area, kLengths, n));
    } else if (slot <= 15) {
      c.kind = "zigzag";
      parts.push_back(zigzag(r, area, kLengths, n));
    } else {
      c.kind = "combo";
      int k = slot == 19 ? 3 : 2;
      for (int j = 0; j < k; ++j) parts.push_back(anyShape(r, area));
    }
    // Every second candidate of a level with buttons also holds one, before the first stroke
    // or between two. Its own numbers leave the strokes as they are without buttons.
    int holdBefore = -1;
    ink::HeldInput hold;
    if (!buttons.empty() && i % 2 == 1) {
      Random h(candidateSeed(seed ^ 0x5EEDB077u, level, i));
      const HoldButton& b = buttons[size_t(h.below(int(buttons.size())))];
      hold.name = b.name;
      hold.to = b.fullSeconds * h.pick(kHoldShares);
      holdBefore = h.below(int(parts.size()));
    }
    double t = kFirstStroke;
    for (size_t j = 0; j < parts.size(); ++j) {
      if (j) c.label += " + ";
      if (int(j) == holdBefore) {
        hold.from = t;
        hold.to += t;
        t = hold.to + kAfterHold;
        c.script.buttons.push_back(hold);
        c.holds = true;
        c.label += "hold " + hold.name + fmt(" %.1f s, ", hold.to - hold.from);
      }
      c.label += parts[j].label;
      t = addStroke(c.script, paced(parts[j].points, area), t) + kBetweenStrokes;
    }
    for (auto& s : c.script.strokes) c.length += strokeLength(s);
    c.strokes = int(c.script.strokes.size());
    out.push_back(std::move(c));
  }
  return out;
}

ink::PointerScript withDriveInput(const ink::PointerScript& candidate,
                                  const ink::PointerScript& solution) {
  enum class Kind { Button, Key, Stick };
  struct Hold {
    ink::HeldInput input;  // for a joystick drag: its span
    Kind kind = Kind::Button;
    size_t slot = 0;  // solution strokes begun before it
    size_t drag = 0;  // a joystick drag's index in the solution
  };
  std::vector<Hold> holds;
  auto slotOf = [&](double t) {
    size_t k = 0;
    while (k < solution.strokes.size() && solution.strokes[k].front().t <= t) ++k;
    return k;
  };
  for (const auto& b : solution.buttons) holds.push_back({b, Kind::Button, slotOf(b.from)});
  for (const auto& k : solution.keys) holds.push_back({k, Kind::Key, slotOf(k.from)});
  for (size_t i = 0; i < solution.joystick.size(); ++i) {
    const auto& drag = solution.joystick[i];
    ink::HeldInput span{"", drag.front().t, drag.back().t};
    holds.push_back({span, Kind::Stick, slotOf(span.from), i});
  }
  std::stable_sort(holds.begin(), holds.end(),
                   [](const Hold& a, const Hold& b) { return a.input.from < b.input.from; });

  ink::PointerScript out = candidate;
  if (holds.empty()) return out;
  const auto& strokes = candidate.strokes;
  const size_t n = strokes.size();
  // Where the candidate's stroke j begins: at its first point, or at the button it holds before
  // it (an elevator's), which moves with it.
  auto unitStart = [&](size_t j) {
    double start = strokes[j].front().t;
    double after = j ? strokes[j - 1].back().t : 0;
    for (const auto& b : candidate.buttons)
      if (b.from >= after && b.to <= strokes[j].front().t) start = std::min(start, b.from);
    return start;
  };
  std::vector<double> delays(n, 0);  // how much later each stroke of the candidate comes
  double delay = 0;
  double free = 0;   // the next hold or stroke starts no sooner
  double shift = 0;  // solution time to probe time for the holds of the current slot
  size_t next = 0;
  const size_t lastSlot = holds.back().slot > n ? holds.back().slot : n;
  for (size_t s = 0; s <= lastSlot; ++s) {
    // The holds after the solution's stroke s - 1 go after the candidate's stroke s - 1, as
    // long after it; once the candidate has no more strokes they keep the last slot's shift.
    if (s <= n) {
      double anchor = s ? strokes[s - 1].back().t + delay : 0;
      double solutionAnchor =
          s == 0 || solution.strokes.empty()
              ? 0
              : solution.strokes[std::min(s, solution.strokes.size()) - 1].back().t;
      shift = anchor - solutionAnchor;
    }
    double groupStart = -1, groupEnd = -1;
    for (size_t i = next; i < holds.size() && holds[i].slot == s; ++i) {
      if (groupStart < 0) groupStart = holds[i].input.from;
      groupEnd = std::max(groupEnd, holds[i].input.to);
    }
    if (groupStart >= 0) {
      double d = std::max(groupStart + shift, free) - groupStart;
      for (; next < holds.size() && holds[next].slot == s; ++next) {
        ink::HeldInput h = holds[next].input;
        h.from += d;
        h.to += d;
        if (holds[next].kind == Kind::Stick) {
          auto drag = solution.joystick[holds[next].drag];
          for (auto& point : drag) point.t += d;
          out.joystick.push_back(std::move(drag));
        } else {
          (holds[next].kind == Kind::Key ? out.keys : out.buttons).push_back(h);
        }
      }
      free = groupEnd + d + kAfterHold;
    }
    if (s < n) {
      delay = std::max(delay, free - unitStart(s));
      delays[s] = delay;
      free = strokes[s].back().t + delay + kAfterHold;
    }
  }
  for (size_t j = 0; j < n; ++j)
    for (auto& p : out.strokes[j]) p.t += delays[j];
  // The candidate's own holds move with the stroke they come before.
  for (size_t i = 0; i < candidate.buttons.size(); ++i) {
    size_t j = 0;
    while (j < n && strokes[j].front().t < candidate.buttons[i].to) ++j;
    double d = j < n ? delays[j] : (n ? delays[n - 1] : 0);
    out.buttons[i].from += d;
    out.buttons[i].to += d;
  }
  auto byStart = [](const ink::HeldInput& a, const ink::HeldInput& b) { return a.from < b.from; };
  std::stable_sort(out.buttons.begin(), out.buttons.end(), byStart);
  std::stable_sort(out.keys.begin(), out.keys.end(), byStart);
  std::stable_sort(out.joystick.begin(), out.joystick.end(),
                   [](const auto& a, const auto& b) { return a.front().t < b.front().t; });
  return out;
}

std::vector<HoldButton> elevatorButtons(ink::Engine& engine) {
  std::vector<HoldButton> out;
  std::vector<ElevateControl*> lifts = engine.scene().findComponents<ElevateControl>();
  struct Way {
    const char* button;
    bool up;
  };
  for (Way way : {Way{"Elevate Up", true}, Way{"Elevate Down", false}}) {
    ink::GameObject* button = ink::findScriptButton(engine, way.button);
    if (!button || !button->activeInHierarchy()) continue;
    double longest = 0;
    for (ElevateControl* lift : lifts) {
      ink::GameObject* stop = (way.up ? lift->maxUp : lift->maxDown).get();
      if (!stop || lift->travelSpeed() <= 0) continue;
      double to = ink::distance(lift->transform().position().xy(), stop->transform().position().xy());
      longest = std::max(longest, to / lift->travelSpeed());
    }
    // Lifts standing on those stops already would not move.
    if (longest > 0.05) out.push_back({way.button, longest});
  }
  return out;
}

// ------------------------------------------------------------------ one candidate

namespace {

// Nothing will change any more: every body sleeps and no countdown runs. (Moving level pieces
// such as spinners stay awake, so such levels always play to the limit.)
bool atRest(ink::Scene& scene) {
  ink::GameObject* t = scene.find("Target");
  Target* target = t ? t->getComponent<Target>() : nullptr;
  if (target && target->beginCountTime) return false;
  for (ink::Rigidbody2D* body : scene.findComponents<ink::Rigidbody2D>())
    if (body->simulated() && body->bodyType() != ink::BodyType::Static && body->isAwake())
      return false;
  return true;
}

}  // namespace

CandidateResult runCandidate(int level, const Candidate& candidate, const ProbeOptions& options) {
  CandidateResult r;
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.resourceDir = options.resourceDir;  // no data directory: preferences live in memory
  ink::Engine engine(cfg);
  LevelRun run(engine, level);
  if (!run.ok()) return r;
  run.play(candidate.script);
  const double frame = engine.config().fixedFrameTime;
  const double limit = candidate.script.duration() + options.settleSeconds;
  while (run.elapsed() < limit) {
    run.step(frame);
    ++r.frames;
    CountdownGC* gc = run.winController();
    // The win is decided once the countdown shows its last digit: from then on drawing is off
    // and the win panel follows whatever the box does.
    if (run.won() || (gc && gc->shownValue() <= 1)) {
      r.won = true;
      r.stars = run.hud() ? run.hud()->countStar : -1;
      r.secondsToWin = run.elapsed();
      break;
    }
    if (run.scriptFinished() && r.frames % 15 == 0 && atRest(engine.scene())) break;
  }
  UIControl* hud = run.hud();
  r.drew = hud && hud->tempCount > 0;
  return r;
}

// ------------------------------------------------------------------ many levels

namespace {

struct Prepared {
  LevelProbe probe;
  std::vector<Candidate> candidates;
};

// Opens the level once to see where strokes can start, reads its texts and makes its family.
Prepared prepare(int level, const ProbeOptions& o) {
  Prepared p;
  p.probe.level = level;
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.resourceDir = o.resourceDir;
  ink::Engine engine(cfg);
  std::string err;
  ink::Prefab t = engine.templates().load(levels::levelTemplate(level), &err);
  if (!t) {
    p.probe.error = err;
    return p;
  }
  const ink::json& meta = t->meta();
  if (meta.is_object() && meta.contains("title") && meta["title"].is_string())
    p.probe.title = meta["title"].get<std::string>();
  p.probe.sensibleLength = sensibleStrokeLength(meta);
  LevelRun run(engine, level);
  if (!run.ok()) {
    p.probe.error = run.error();
    return p;
  }
  run.step();  // starts the level's components and places its colliders

  DrawArea area;
  const float margin = 0.4f;
  Vec2 a = engine.screenToWorld({0, 0}), b = engine.screenToWorld(engine.screenSize());
  area.min = {std::min(a.x, b.x) + margin, std::min(a.y, b.y) + margin};
  area.max = {std::max(a.x, b.x) - margin, std::max(a.y, b.y) - margin};
  DrawingController* draw = DrawingController::of(engine.scene());
  ink::UIEvents& ui = ink::UIEvents::of(engine);
  // What a player cannot start on: the drawing controller's blocking layers (as it tests them)
  // and the HUD's controls.
  area.canStart = [&](Vec2 p) {
    if (draw && draw->refusesPressAt(p)) return false;
    return ui.hit(engine.worldToScreen(p)) == nullptr;
  };
  p.candidates = candidateFamily(o.seed, level, o.candidates, area, elevatorButtons(engine));
  // A truck is driven as the reference solution drives it: random strokes without the drive
  // would measure only the levels in which the wood finds the truck where it stands.
  ink::PointerScript solution;
  // The space car likewise, with the solution's joystick drags and steering keys.
  const bool vehicle = !engine.scene().findComponents<CarControl>().empty() ||
                       !engine.scene().findComponents<GravityCar>().empty();
  if (vehicle && meta.is_object() && meta.contains("solution") &&
      ink::PointerScript::fromJson(meta["solution"], solution, nullptr)) {
    p.probe.driveHolds =
        int(solution.buttons.size() + solution.keys.size() + solution.joystick.size());
    if (p.probe.driveHolds)
      for (Candidate& c : p.candidates) {
        c.script = withDriveInput(c.script, solution);
        c.label += " + the solution's drive";
      }
  }
  return p;
}

}  // namespace

std::vector<LevelProbe> probeLevels(int first, int last, const ProbeOptions& options) {
  std::vector<Prepared> levels;
  for (int level = first; level <= last; ++level) levels.push_back(prepare(level, options));

  struct Job {
    size_t level;
    size_t candidate;
  };
  std::vector<Job> jobs;
  for (size_t l = 0; l < levels.size(); ++l)
    for (size_t c = 0; c < levels[l].candidates.size(); ++c) jobs.push_back({l, c});
  std::vector<CandidateResult> results(jobs.size());
  std::vector<double> seconds(jobs.size());
  std::vector<int> done(levels.size(), 0);

  int threads = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, std::max(1, int(jobs.size())));
  std::atomic<size_t> next{0};
  std::mutex progressMutex;
  auto work = [&] {
    for (size_t j = next++; j < jobs.size(); j = next++) {
      const Prepared& p = levels[jobs[j].level];
      auto t0 = std::chrono::steady_clock::now();
      results[j] = runCandidate(p.probe.level, p.candidates[jobs[j].candidate], options);
      seconds[j] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::lock_guard lock(progressMutex);
      int n = ++done[jobs[j].level];
      if (options.progress) options.progress(p.probe.level, n, int(p.candidates.size()));
    }
  };
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();

  std::vector<LevelProbe> out;
  for (size_t l = 0; l < levels.size(); ++l) out.push_back(levels[l].probe);
  for (size_t j = 0; j < jobs.size(); ++j) {
    LevelProbe& lp = out[jobs[j].level];
    const Candidate& c = levels[jobs[j].level].candidates[jobs[j].candidate];
    const CandidateResult& r = results[j];
    ++lp.tried;
    lp.frames += r.frames;
    lp.cpuSeconds += seconds[j];
    if (r.drew) ++lp.drawn;
    if (c.holds) ++lp.holding;
    if (!r.won) continue;
    ++lp.wins;
    if (c.holds) ++lp.holdingWins;
    if (r.stars >= 3) ++lp.threeStarWins;
    if (c.kind == "tap") lp.tapWins = true;
    if (c.strokes == 1 && c.length < lp.sensibleLength) lp.shortWins = true;
    if (!lp.shortestWin || c.length < lp.shortestWin->length) lp.shortestWin = c;
  }
  return out;
}

// ------------------------------------------------------------------ output

namespace {

std::string percent(double share) { return fmt("%.1f", share * 100); }

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char ch : s) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

}  // namespace

std::string probeTable(const std::vector<LevelProbe>& probes) {
  std::string out;
  char buf[512];
  std::snprintf(buf, sizeof buf, "%-5s %-18s %6s %6s %6s %-5s %-5s %s\n", "level", "title", "tried",
                "win%", "3star%", "tap", "short", "shortest win");
  out += buf;
  for (const LevelProbe& p : probes) {
    if (!p.error.empty()) {
      std::snprintf(buf, sizeof buf, "%-5d %-18s ERROR: %s\n", p.level, p.title.c_str(),
                    p.error.c_str());
      out += buf;
      continue;
    }
    std::string shortest =
        p.shortestWin ? fmt("%.1f: ", p.shortestWin->length) + p.shortestWin->label : "-";
    std::snprintf(buf, sizeof buf, "%-5d %-18.18s %6d %6s %6s %-5s %-5s %s\n", p.level,
                  p.title.c_str(), p.tried, percent(p.winShare()).c_str(),
                  percent(p.threeStarShare()).c_str(), p.tapWins ? "WINS" : "no",
                  p.shortWins ? "WINS" : "no", shortest.c_str());
    out += buf;
  }
  return out;
}

std::string probeCsv(const std::vector<LevelProbe>& probes) {
  std::string out =
      "level,title,tried,drawn,wins,win_share,three_star_wins,three_star_share,tap_wins,"
      "sensible_length,short_wins,shortest_length,shortest_strokes,shortest,error\n";
  for (const LevelProbe& p : probes) {
    out += std::to_string(p.level) + "," + csvField(p.title) + "," + std::to_string(p.tried) + "," +
           std::to_string(p.drawn) + "," + std::to_string(p.wins) + "," +
           fmt("%.4f", p.winShare()) + "," + std::to_string(p.threeStarWins) + "," +
           fmt("%.4f", p.threeStarShare()) + "," + (p.tapWins ? "1" : "0") + "," +
           fmt("%.2f", p.sensibleLength) + "," + (p.shortWins ? "1" : "0") + ",";
    if (p.shortestWin)
      out += fmt("%.2f", p.shortestWin->length) + "," + std::to_string(p.shortestWin->strokes) +
             "," + csvField(p.shortestWin->label);
    else
      out += ",,";
    out += "," + csvField(p.error) + "\n";
  }
  return out;
}

nlohmann::json probeJson(const std::vector<LevelProbe>& probes, const ProbeOptions& options) {
  nlohmann::json levelsOut = nlohmann::json::array();
  for (const LevelProbe& p : probes) {
    nlohmann::json j = {{"level", p.level}, {"title", p.title}};
    if (!p.error.empty()) {
      j["error"] = p.error;
      levelsOut.push_back(j);
      continue;
    }
    j["tried"] = p.tried;
    j["drawn"] = p.drawn;
    j["wins"] = p.wins;
    j["winShare"] = std::round(p.winShare() * 10000) / 10000;
    j["threeStarWins"] = p.threeStarWins;
    j["threeStarShare"] = std::round(p.threeStarShare() * 10000) / 10000;
    j["holding"] = p.holding;
    j["holdingWins"] = p.holdingWins;
    j["driveHolds"] = p.driveHolds;
    j["tapWins"] = p.tapWins;
    j["sensibleLength"] = std::round(p.sensibleLength * 100) / 100;
    j["shortWins"] = p.shortWins;
    if (p.shortestWin)
      j["shortestWin"] = {{"index", p.shortestWin->index},
                          {"kind", p.shortestWin->kind},
                          {"label", p.shortestWin->label},
                          {"length", std::round(p.shortestWin->length * 100) / 100},
                          {"strokes", p.shortestWin->strokes}};
    else
      j["shortestWin"] = nullptr;
    levelsOut.push_back(j);
  }
  return {{"seed", options.seed},
          {"candidatesPerLevel", options.candidates},
          {"settleSeconds", options.settleSeconds},
          {"levels", levelsOut}};
}

}  // namespace inkfall
