// The proof runner itself: it must fail levels that are broken in the ways a level designer
// breaks them (no solution, a solution that does not win, too few stars, a level that wins on
// its own), with a reason that says which.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/core/engine.h"
#include "play/level_proof.h"

namespace inkfall {
namespace {

namespace fs = std::filesystem;

TEST(StarsForStrokes, FollowsTheThreeBands) {
  struct Case {
    std::vector<int> setupStar;
    int strokes;
    int stars;
  };
  const Case cases[] = {
      // [c, b, a] = [2, 1, 1]: 3 stars up to 1, 2 up to 3, 1 up to 6, then 0.
      {{2, 1, 1}, 0, 3},
      {{2, 1, 1}, 1, 3},
      {{2, 1, 1}, 2, 2},
      {{2, 1, 1}, 3, 2},
      {{2, 1, 1}, 4, 1},
      {{2, 1, 1}, 6, 1},
      {{2, 1, 1}, 7, 0},
      // [0, 0, 0]: every stroke costs a star.
      {{0, 0, 0}, 0, 3},
      {{0, 0, 0}, 1, 2},
      {{0, 0, 0}, 2, 1},
      {{0, 0, 0}, 3, 0},
      // Wrong shapes have no rating.
      {{1, 1}, 0, -1},
      {{}, 0, -1},
      {{1, 1, 1, 1}, 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(starsForStrokes(c.setupStar, c.strokes), c.stars)
        << "setupStar size " << c.setupStar.size() << ", " << c.strokes << " strokes";
}

// A copy of the game's data with extra level files, so broken levels can be proven.
class ProofFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("inkfall-proof-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::copy(ink::defaultResourceDir(), dir_, fs::copy_options::recursive);
    options_.resourceDir = dir_;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A level whose box is dropped `boxHeight` above the floor at `boxX`; the goal stands at
  // x = 4 on the floor (y = -3).
  void writeLevel(int number, const std::string& meta, float boxX, float boxHeight,
                  const std::string& boxType = "dynamic") {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", number);
    std::ofstream out(dir_ / "Level" / (std::string(name) + ".json"));
    // A title, an idea, a drawn floor and a hint on the tap's place: what the level lint asks
    // of every level.
    std::string texts = R"({"title": "Fixture", "idea": "a box and a goal", )";
    out << R"({"meta": )" << texts << meta.substr(1)
        << R"(, "root": {"include": "Shared/LevelShell", "name": ")" << name
        << R"( Fixture",
    "override": {"MainUI/Hint/Path": {"components": {"LineRenderer": {"positions": [[-7, 2], [-7, 2]]}}}},
    "children": [
      {"name": "Floor", "layer": 9, "position": [0, -4], "components": [
        {"type": "BoxCollider2D", "size": [20, 2]},
        {"type": "ShapeRenderer", "size": [20, 2], "color": "#a6d49a"}]},
      {"include": "Shared/Box", "position": [)"
        << boxX << ", " << -3 + 0.4 + boxHeight << R"(],
       "override": {".": {"components": {"Rigidbody2D": {"bodyType": ")"
        << boxType << R"("}}}}},
      {"include": "Shared/Goal", "position": [4, -3]}]}})";
  }

  fs::path dir_;
  ProofOptions options_;
};

// A tap far from everything: one stroke that changes nothing.
const char* kTap = R"({"strokes": [[[0.5, -7, 2], [0.6, -7, 2]]]})";

TEST_F(ProofFixture, LevelWithoutSolutionFailsNamingTheMissingSolution) {
  writeLevel(901, R"({"note": "no solution here"})", -4, 0);
  ProofResult r = proveLevel(901, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.reason.find("/meta/solution"), std::string::npos) << r.reason;
}

TEST_F(ProofFixture, MalformedSolutionFailsWithItsPath) {
  writeLevel(902, R"({"solution": {"strokes": [[[0.5, 1]]]}})", -4, 0);
  ProofResult r = proveLevel(902, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.reason.find("/meta/solution/strokes/0/0"), std::string::npos) << r.reason;
}

TEST_F(ProofFixture, SolutionThatDoesNotWinFails) {
  // The box rests far from the goal; a tap does not move it.
  writeLevel(903, std::string(R"({"solution": )") + kTap + "}", -4, 0);
  options_.winTimeLimit = 8;
  ProofResult r = proveLevel(903, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.reason.find("not won within 8.00 s"), std::string::npos) << r.reason;
  EXPECT_EQ(r.solutionStrokes, 1);
}

TEST_F(ProofFixture, WinWithFewerStarsThanPromisedFails) {
  // The box floats over the goal until a stroke is finished; the solution taps three times,
  // which the default allowances [2, 1, 1] rate at 2 stars.
  writeLevel(904, R"({"promisedStars": 3, "solution": {"strokes": [
      [[0.5, -7, 2], [0.6, -7, 2]], [[0.8, -7, 1], [0.9, -7, 1]], [[1.1, -7, 0], [1.2, -7, 0]]]}})",
             4, 1, "static");
  ProofResult r = proveLevel(904, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.stars, 2);
  EXPECT_EQ(r.strokes, 3);
  EXPECT_NE(r.reason.find("2 stars, 3 promised"), std::string::npos) << r.reason;
}

TEST_F(ProofFixture, LevelThatWinsWithoutStrokesFails) {
  // The box drops straight into the goal by itself.
  writeLevel(905, std::string(R"({"solution": )") + kTap + "}", 4, 1);
  ProofResult r = proveLevel(905, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_TRUE(r.idleWon);
  EXPECT_NE(r.reason.find("won with no stroke"), std::string::npos) << r.reason;
}

TEST_F(ProofFixture, FloatingBoxReleasedByOneTapIsProvenWithThreeStars) {
  // The passing case of the same fixture: without a stroke the box floats (clear above the
  // goal zone, which is 1.4 high), a tap drops it.
  writeLevel(906, std::string(R"({"solution": )") + kTap + "}", 4, 1.8f, "static");
  ProofResult r = proveLevel(906, options_);
  EXPECT_TRUE(r.passed) << r.reason;
  EXPECT_EQ(r.stars, 3);
  EXPECT_EQ(r.promisedStars, 3);
  EXPECT_EQ(r.strokes, 1);
  EXPECT_FALSE(r.idleCounted);
  // Released at the tap's end (0.6 s), the box lands within a second, and the countdown adds
  // a little over 2 s before the win panel comes 1.5 s after that.
  EXPECT_GT(r.secondsToWin, 0.6 + 2 + 1.5);
  EXPECT_LT(r.secondsToWin, 0.6 + 1 + 3 + 1.5);
}

TEST_F(ProofFixture, MissingLevelFailsWithTheReadersMessage) {
  ProofResult r = proveLevel(907, options_);
  EXPECT_FALSE(r.passed);
  EXPECT_NE(r.reason.find("Level/907"), std::string::npos) << r.reason;
}

}  // namespace
}  // namespace inkfall
