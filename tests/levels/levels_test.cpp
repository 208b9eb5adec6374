// Every level written so far is played headless with its reference solution: it must be won with
// at least the stars it promises, and it must not be won when nobody draws for 15 seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "play/level_proof.h"
#include "save/keys.h"

namespace inkfall {
namespace {

constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 76;  // the last basic level written so far
constexpr int kFirstWoodLevel = 91;
constexpr int kLastWoodLevel = 106;  // the last collect-wood level written so far
constexpr int kFirstWaterLevel = 111;
constexpr int kLastWaterLevel = 122;  // the last water level written so far
constexpr int kFirstSpaceLevel = 131;
constexpr int kLastSpaceLevel = 139;  // the last space level written so far

class BasicLevel : public ::testing::TestWithParam<int> {};

TEST_P(BasicLevel, SolutionWinsWithPromisedStarsAndIdleDoesNot) {
  const int level = GetParam();
  ProofResult r = proveLevel(level);
  EXPECT_TRUE(r.passed) << "level " << level << ": " << r.reason;
  // The promise is never below what the solution's own stroke count earns, so a file cannot
  // pass by promising nothing.
  EXPECT_GE(r.promisedStars, 1) << "level " << level << " promises no star";
  EXPECT_GE(r.stars, r.promisedStars);
  EXPECT_EQ(r.strokes, r.solutionStrokes) << "every stroke of the solution must count";
  EXPECT_FALSE(r.idleWon);
  EXPECT_GT(r.secondsToWin, 0);
}

std::string levelName(const ::testing::TestParamInfo<int>& info) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Level%03d", info.param);
  return buf;
}

INSTANTIATE_TEST_SUITE_P(Basic, BasicLevel, ::testing::Range(kFirstLevel, kLastLevel + 1),
                         levelName);
INSTANTIATE_TEST_SUITE_P(CollectWood, BasicLevel,
                         ::testing::Range(kFirstWoodLevel, kLastWoodLevel + 1), levelName);
INSTANTIATE_TEST_SUITE_P(Water, BasicLevel,
                         ::testing::Range(kFirstWaterLevel, kLastWaterLevel + 1), levelName);
INSTANTIATE_TEST_SUITE_P(Space, BasicLevel,
                         ::testing::Range(kFirstSpaceLevel, kLastSpaceLevel + 1), levelName);

}  // namespace
}  // namespace inkfall
