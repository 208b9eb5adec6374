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
