// The difficulty probe: its family of candidates is fixed by the seed, its table does not
// depend on the number of threads, and it reports the levels a designer must not ship (won by
// a tap, won by a stroke much shorter than any sensible one).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "play/level_probe.h"
#include "support/data_copy.h"

namespace inkfall {
namespace {

// A level whose box floats over the goal until the first stroke is finished: any stroke, a tap
// included, wins it. `boxX` moves the box away from the goal (x = 4) to make it unwinnable.
std::string floatingBoxLevel(int number, float boxX, const std::string& meta = "{}") {
  return R"({"meta": )" + meta + R"(, "root": {"include": "Shared/LevelShell", "name": ")" +
         ink::testing::DataCopy::levelName(number) + R"( Probe", "children": [
      {"name": "Floor", "layer": 9, "position": [0, -4], "components": [
        {"type": "BoxCollider2D", "size": [20, 2]}]},
      {"include": "Shared/Box", "position": [)" +
         std::to_string(boxX) + R"(, -1.6],
       "override": {".": {"components": {"Rigidbody2D": {"bodyType": "static"}}}}},
      {"include": "Shared/Goal", "position": [4, -3]}]}})";
}

// A box on a lift at the bottom of a shaft, the goal at the shaft's top: only holding the up
// button wins, whatever is drawn (nothing can be drawn in the shaft).
std::string liftLevel(int number) {
  return R"({"meta": {"title": "Lift"}, "root": {"include": "Shared/LevelShell", "name": ")" +
         ink::testing::DataCopy::levelName(number) + R"( Lift", "children": [
      {"name": "Left Bank", "layer": 9, "position": [-5.6, -3.1], "components": [
        {"type": "BoxCollider2D", "size": [8.9, 3.8]}]},
      {"name": "Right Bank", "layer": 9, "position": [5.6, -3.1], "components": [
        {"type": "BoxCollider2D", "size": [8.9, 3.8]}]},
      {"name": "Pit", "layer": 9, "position": [0, -4.5], "components": [
        {"type": "BoxCollider2D", "size": [2.3, 1]}]},
      {"name": "No Draw", "layer": 11, "position": [0, 0.5], "components": [
        {"type": "BoxCollider2D", "size": [2.3, 9]}]},
      {"include": "Shared/Elevator", "position": [0, -3.85],
       "override": {"Stop Up": {"position": [0, 1]}}},
      {"include": "Shared/Box", "position": [0, -3.3]},
      {"include": "Shared/Goal", "position": [0, -2.6]}]}})";
}

// A truck on a road, one piece of wood hanging where the truck is not until the first stroke is
// finished. `solution` is the level's reference solution: whether it drives the truck under the
// wood decides whether the probe's candidates can win at all.
std::string truckLevel(int number, const std::string& solution) {
  return R"({"meta": {"title": "Truck", "solution": )" + solution +
         R"(}, "root": {"include": "Shared/WoodShell", "name": ")" +
         ink::testing::DataCopy::levelName(number) + R"( Truck", "children": [
      {"name": "Road", "layer": 9, "position": [0, -4.4], "components": [
        {"type": "BoxCollider2D", "size": [20, 1.6], "friction": 0.6}]},
      {"include": "Shared/Wood", "position": [1.5, -1.8],
       "override": {".": {"components": {"Rigidbody2D": {"bodyType": "static"}}}}},
      {"include": "Shared/Truck", "position": [-3, -2.92]}]}})";
}

// Seconds a hold or stroke starts and ends.
struct Span {
  double from, to;
};
Span span(const std::vector<ink::PointerPoint>& stroke) {
  return {stroke.front().t, stroke.back().t};
}
ink::PointerScript script(const std::vector<Span>& strokes, const std::vector<Span>& buttons,
                          const std::vector<Span>& keys) {
  ink::PointerScript s;
  for (Span st : strokes) s.strokes.push_back({{st.from, {0, 0}}, {st.to, {1, 0}}});
  for (Span b : buttons) s.buttons.push_back({"Drive Right", b.from, b.to});
  for (Span k : keys) s.keys.push_back({"Left", k.from, k.to});
  return s;
}

TEST(DriveInput, FallsBetweenTheCandidatesStrokesWhereItFellBetweenTheSolutions) {
  struct Case {
    const char* what;
    ink::PointerScript solution, candidate;
    double firstHoldFrom;     // where the first drive hold lands
    double firstStrokeDelay;  // how much later the candidate's first stroke comes
  };
  const Case cases[] = {
      {"drive, then draw: the candidate waits for the drive",
       script({{4, 5}}, {{1, 3}}, {}), script({{0.5, 1.5}, {2.5, 3}}, {}, {}), 1, 3},
      {"draw, wait a second, drive: as long after the candidate's stroke",
       script({{0.5, 1.5}, {5, 6}}, {{2.5, 4}}, {}), script({{0.5, 2}}, {}, {}), 3, 0},
      {"a key held on through the stroke: after it, half a second on",
       script({{1, 3}}, {}, {{2, 4}}), script({{0.5, 2.5}}, {}, {}), 3, 0},
      {"after the solution's second stroke, the candidate has one: after it",
       script({{0.5, 1}, {2, 3}}, {{4, 5}}, {}), script({{0.5, 2}}, {}, {}), 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ink::PointerScript out = withDriveInput(c.candidate, c.solution);
    ASSERT_EQ(out.strokes.size(), c.candidate.strokes.size());
    ASSERT_EQ(out.buttons.size(), c.solution.buttons.size());
    ASSERT_EQ(out.keys.size(), c.solution.keys.size());
    std::vector<ink::HeldInput> holds = out.buttons;
    holds.insert(holds.end(), out.keys.begin(), out.keys.end());
    EXPECT_DOUBLE_EQ(holds.front().from, c.firstHoldFrom);
    EXPECT_DOUBLE_EQ(out.strokes[0].front().t - c.candidate.strokes[0].front().t,
                     c.firstStrokeDelay);
    // Strokes keep their shape and order; holds keep their length; nothing overlaps.
    for (size_t i = 0; i < out.strokes.size(); ++i) {
      Span a = span(out.strokes[i]), b = span(c.candidate.strokes[i]);
      EXPECT_DOUBLE_EQ(a.to - a.from, b.to - b.from);
      if (i) EXPECT_GT(a.from, out.strokes[i - 1].back().t);
      for (const auto& h : holds) EXPECT_TRUE(h.to < a.from || h.from > a.to) << h.from;
    }
    double solutionHeld = 0, held = 0;
    for (const auto& h : c.solution.buttons) solutionHeld += h.to - h.from;
    for (const auto& h : c.solution.keys) solutionHeld += h.to - h.from;
    for (const auto& h : holds) held += h.to - h.from;
    EXPECT_DOUBLE_EQ(held, solutionHeld);
    // What a level file could carry: the one pointer is never busy twice.
    ink::PointerScript back;
    std::string error;
    EXPECT_TRUE(ink::PointerScript::fromJson(out.toJson(), back, &error)) << error;
  }
  // A solution that does not drive leaves the candidate as it is.
  ink::PointerScript alone = script({{0.5, 1}}, {}, {});
  EXPECT_EQ(withDriveInput(alone, script({{2, 3}}, {}, {})), alone);
}

// The space car's joystick drags are held like the truck's buttons: after the candidate's
// stroke as long after it as in the solution, each drag with its own directions and pace.
TEST(DriveInput, JoystickDragsComeAfterTheCandidatesStrokeWithTheirDirections) {
  ink::PointerScript solution = script({{0.5, 1.5}}, {}, {});
  solution.joystick.push_back({{2.5, {1, 0}}, {3.0, {0.6f, 0.8f}}, {4.0, {0.6f, 0.8f}}});
  const ink::PointerScript candidate = script({{0.5, 2.0}}, {}, {});
  ink::PointerScript out = withDriveInput(candidate, solution);
  ASSERT_EQ(out.joystick.size(), 1u);
  const auto& drag = out.joystick[0];
  ASSERT_EQ(drag.size(), solution.joystick[0].size());
  EXPECT_DOUBLE_EQ(drag.front().t, 3.0);  // a second after the candidate's stroke ends
  for (size_t i = 0; i < drag.size(); ++i) {
    EXPECT_DOUBLE_EQ(drag[i].t - drag.front().t,
                     solution.joystick[0][i].t - solution.joystick[0].front().t);
    EXPECT_EQ(drag[i].world, solution.joystick[0][i].world);
  }
  EXPECT_EQ(out.strokes, candidate.strokes);
  ink::PointerScript back;
  std::string error;
  EXPECT_TRUE(ink::PointerScript::fromJson(out.toJson(), back, &error)) << error;
}

// Any stroke releases the box on a long, barely tilted ice slope; it reaches the goal against
// the end wall about 12 s after the stroke and the countdown settles the win some 3 s later,
// the pace of a slow spinner or a domino run. Strokes can only be drawn in a walled pocket in
// the top left corner, so none of them touches the box.
std::string slowSlideLevel(int number) {
  return R"({"meta": {"title": "Slow"}, "root": {"include": "Shared/LevelShell", "name": ")" +
         ink::testing::DataCopy::levelName(number) + R"( Slow", "children": [
      {"name": "Ice", "layer": 9, "components": [
        {"type": "PolygonCollider2D", "points": [[-7, -2], [7, -2.21], [7, -4], [-7, -4]],
         "friction": 0}]},
      {"name": "End Wall", "layer": 9, "position": [6.6, -1], "components": [
        {"type": "BoxCollider2D", "size": [0.4, 2.4]}]},
      {"name": "Pocket Floor", "layer": 9, "position": [-6.5, 1.75], "components": [
        {"type": "BoxCollider2D", "size": [5, 0.5]}]},
      {"name": "Pocket Left", "layer": 9, "position": [-8.8, 3.5], "components": [
        {"type": "BoxCollider2D", "size": [0.4, 3.5]}]},
      {"name": "Pocket Right", "layer": 9, "position": [-4.2, 3.5], "components": [
        {"type": "BoxCollider2D", "size": [0.4, 3.5]}]},
      {"name": "No Draw Below", "layer": 11, "position": [0, -2.5], "components": [
        {"type": "BoxCollider2D", "size": [20, 8]}]},
      {"name": "No Draw Right", "layer": 11, "position": [5, 3.5], "components": [
        {"type": "BoxCollider2D", "size": [18, 5]}]},
      {"include": "Shared/Box", "position": [-6, -1.55],
       "override": {".": {"components": {"Rigidbody2D": {"bodyType": "static"}}}}},
      {"include": "Shared/Goal", "position": [5.4, -2.2]}]}})";
}

TEST(CandidateFamily, IsFixedBySeedAndStartsOnlyWhereAStrokeCan) {
  DrawArea area;
  area.min = {-8, -4};
  area.max = {8, 4};
  // A wall in the middle: nothing may start inside it.
  area.canStart = [](ink::Vec2 p) { return p.x < -1 || p.x > 1; };
  auto a = candidateFamily(7, 3, 60, area);
  auto b = candidateFamily(7, 3, 60, area);
  auto other = candidateFamily(8, 3, 60, area);
  auto otherLevel = candidateFamily(7, 4, 60, area);
  ASSERT_EQ(a.size(), 60u);
  std::set<std::string> kinds;
  int differentSeed = 0, differentLevel = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].script, b[i].script) << i;
    EXPECT_EQ(a[i].label, b[i].label) << i;
    differentSeed += a[i].label != other[i].label;
    differentLevel += a[i].label != otherLevel[i].label;
    kinds.insert(a[i].kind);
    ASSERT_EQ(int(a[i].script.strokes.size()), a[i].strokes);
    for (auto& stroke : a[i].script.strokes) {
      ink::Vec2 start = stroke.front().world;
      EXPECT_TRUE(start.x < -1 || start.x > 1) << a[i].label;
      for (auto& p : stroke) {
        EXPECT_GE(p.world.x, area.min.x) << a[i].label;
        EXPECT_LE(p.world.x, area.max.x) << a[i].label;
        EXPECT_GE(p.world.y, area.min.y) << a[i].label;
        EXPECT_LE(p.world.y, area.max.y) << a[i].label;
      }
    }
    if (a[i].kind == "tap") EXPECT_EQ(a[i].length, 0) << a[i].label;
    if (a[i].kind == "combo") EXPECT_GE(a[i].strokes, 2) << a[i].label;
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"tap", "line", "arc", "zigzag", "combo"}));
  EXPECT_GT(differentSeed, 50);
  EXPECT_GT(differentLevel, 50);
}

TEST(SensibleStroke, IsTheLevelsOwnOrHalfTheSolutionsShortestStroke) {
  auto meta = nlohmann::json::parse(R"({"solution": {"strokes": [
      [[0.5, 0, 0], [0.6, 3, 0], [0.7, 3, 4]],
      [[1.5, 0, 0], [1.6, 0, 2]]]}})");
  EXPECT_DOUBLE_EQ(sensibleStrokeLength(meta), 1.0);  // half the 2-unit stroke
  meta["sensibleStroke"] = 4.5;
  EXPECT_DOUBLE_EQ(sensibleStrokeLength(meta), 4.5);
  EXPECT_DOUBLE_EQ(sensibleStrokeLength(nlohmann::json::object()), 0);
}

class ProbeFixture : public ::testing::Test {
 protected:
  ProbeFixture() { options_.resourceDir = data_.path(); }
  ink::testing::DataCopy data_;
  ProbeOptions options_;
};

TEST_F(ProbeFixture, SameTableForTheSameSeedWhateverTheThreads) {
  options_.candidates = 12;
  options_.threads = 1;
  auto one = probeLevels(1, 2, options_);
  options_.threads = 3;
  auto three = probeLevels(1, 2, options_);
  EXPECT_EQ(probeJson(one, options_), probeJson(three, options_));
  EXPECT_EQ(probeTable(one), probeTable(three));
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].level, 1);
  EXPECT_EQ(one[0].title, "Ramp");
  EXPECT_EQ(one[0].tried, 12);
  EXPECT_TRUE(one[0].error.empty()) << one[0].error;
}

TEST_F(ProbeFixture, ReportsALevelThatATapWins) {
  data_.writeLevel(950, floatingBoxLevel(950, 4, R"({"title": "Tap", "sensibleStroke": 3})"));
  data_.writeLevel(951, floatingBoxLevel(951, -5, R"({"title": "Far"})"));
  options_.candidates = 20;  // one tap among them
  options_.threads = 2;
  auto probes = probeLevels(950, 951, options_);
  ASSERT_EQ(probes.size(), 2u);
  const LevelProbe& tap = probes[0];
  ASSERT_TRUE(tap.error.empty()) << tap.error;
  EXPECT_TRUE(tap.tapWins);
  EXPECT_TRUE(tap.shortWins);  // the tap is shorter than the 3 units the level calls sensible
  ASSERT_TRUE(tap.shortestWin.has_value());
  EXPECT_EQ(tap.shortestWin->kind, "tap");
  // Every candidate that draws releases the box over the goal.
  EXPECT_EQ(tap.wins, tap.drawn);
  EXPECT_GT(tap.winShare(), 0.5);
  EXPECT_GT(tap.threeStarWins, 0);
  EXPECT_LE(tap.threeStarWins, tap.wins);
  EXPECT_NE(probeTable(probes).find("WINS"), std::string::npos);

  const LevelProbe& far = probes[1];
  EXPECT_FALSE(far.tapWins);
  EXPECT_FALSE(far.shortWins);
  EXPECT_FALSE(far.shortestWin.has_value());
  EXPECT_EQ(far.wins, 0);
  EXPECT_EQ(far.tried, 20);
}

TEST_F(ProbeFixture, InALevelWithALiftHalfTheCandidatesHoldItsButtonAndOnlyTheyWin) {
  data_.writeLevel(952, liftLevel(952));
  options_.candidates = 20;
  options_.threads = 1;
  auto one = probeLevels(952, 952, options_);
  options_.threads = 3;
  auto three = probeLevels(952, 952, options_);
  ASSERT_EQ(one.size(), 1u);
  const LevelProbe& p = one[0];
  ASSERT_TRUE(p.error.empty()) << p.error;
  EXPECT_EQ(probeJson(one, options_), probeJson(three, options_));
  EXPECT_EQ(p.holding * 2, p.tried);
  EXPECT_GT(p.holdingWins, 0);
  EXPECT_EQ(p.wins, p.holdingWins);  // a stroke alone never lifts the box
  // The lift stands on its lower stop, so only the up button would move it.
  ASSERT_TRUE(p.shortestWin.has_value());
  ASSERT_EQ(p.shortestWin->script.buttons.size(), 1u);
  const ink::HeldInput& hold = p.shortestWin->script.buttons[0];
  EXPECT_EQ(hold.name, "Elevate Up");
  EXPECT_LT(hold.to, p.shortestWin->script.strokes.back().front().t);
  EXPECT_NE(p.shortestWin->label.find("hold Elevate Up"), std::string::npos);
}

TEST_F(ProbeFixture, InATruckLevelEveryCandidateDrivesAsTheSolutionDoes) {
  // The solution drives right for 1.8 s, then draws; its stroke is not what matters here.
  const std::string stroke = R"("strokes": [[[3, -6, 2], [3.2, -5, 2], [3.4, -4, 2]]])";
  data_.writeLevel(953, truckLevel(953, "{" + stroke +
                                            R"(, "buttons": [{"button": "Drive Right", "from": 0.5, "to": 2.3}]})"));
  data_.writeLevel(954, truckLevel(954, "{" + stroke + "}"));
  options_.candidates = 20;
  options_.threads = 2;
  auto probes = probeLevels(953, 954, options_);
  ASSERT_EQ(probes.size(), 2u);
  const LevelProbe& driven = probes[0];
  const LevelProbe& parked = probes[1];
  ASSERT_TRUE(driven.error.empty()) << driven.error;
  EXPECT_EQ(driven.driveHolds, 1);
  EXPECT_EQ(parked.driveHolds, 0);
  // Driven under the wood first, most strokes that release it win; parked, the wood misses.
  EXPECT_GT(driven.wins * 2, driven.drawn);
  EXPECT_EQ(parked.wins, 0);
  ASSERT_TRUE(driven.shortestWin.has_value());
  const ink::PointerScript& won = driven.shortestWin->script;
  ASSERT_EQ(won.buttons.size(), 1u);
  EXPECT_EQ(won.buttons[0].name, "Drive Right");
  EXPECT_LT(won.buttons[0].to, won.strokes.front().front().t);
}

TEST_F(ProbeFixture, ASlowWinCountsWithinTheDefaultSettleTimeButNotWithinTen) {
  data_.writeLevel(953, slowSlideLevel(953));
  options_.candidates = 20;
  options_.threads = 2;
  auto waited = probeLevels(953, 953, options_);
  ASSERT_EQ(waited.size(), 1u);
  ASSERT_TRUE(waited[0].error.empty()) << waited[0].error;
  EXPECT_EQ(waited[0].wins, waited[0].tried);  // every candidate releases the box

  options_.settleSeconds = 10;
  auto hurried = probeLevels(953, 953, options_);
  ASSERT_EQ(hurried.size(), 1u);
  EXPECT_EQ(hurried[0].tried, 20);
  EXPECT_EQ(hurried[0].wins, 0);  // the box is still on its way
}

TEST_F(ProbeFixture, MissingLevelIsAnErrorRowAndCsvKeepsOneRowALevel) {
  options_.candidates = 4;
  auto probes = probeLevels(960, 960, options_);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_NE(probes[0].error.find("Level/960"), std::string::npos) << probes[0].error;
  EXPECT_EQ(probes[0].tried, 0);
  std::string csv = probeCsv(probes);
  EXPECT_EQ(csv.rfind("level,title,tried", 0), 0u);
  EXPECT_NE(csv.find("\n960,"), std::string::npos) << csv;
  EXPECT_TRUE(probeJson(probes, options_)["levels"][0].contains("error"));
}

}  // namespace
}  // namespace inkfall
