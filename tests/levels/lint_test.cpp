// The level lint: each rule on a small level broken in just that way (tests/data/fixtures/Lint),
// the clean version of the same level passing, and the proof failing on a finding.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "play/level_lint.h"
#include "play/level_proof.h"
#include "support/data_copy.h"

namespace inkfall {
namespace {

const std::filesystem::path kLint =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fixtures" / "Lint";

class LintFixture : public ::testing::Test {
 protected:
  // Copies fixture `name` in as level `number` (its root takes the number's three digits).
  void install(int number, const std::string& name) {
    std::ifstream in(kLint / (name + ".json"));
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    s.replace(s.find("9NN"), 3, ink::testing::DataCopy::levelName(number));
    data_.writeLevel(number, s);
  }
  std::vector<LintFinding> lint(int number) {
    ink::Log::setEcho(false);
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.resourceDir = data_.path();
    ink::Engine engine(cfg);
    return lintLevel(engine, number);
  }
  std::string all(const std::vector<LintFinding>& fs) {
    std::string out;
    for (auto& f : fs) out += f.text() + "\n";
    return out;
  }
  ink::testing::DataCopy data_;
};

TEST_F(LintFixture, CleanLevelHasNoFindings) {
  install(940, "clean");
  auto fs = lint(940);
  EXPECT_TRUE(fs.empty()) << all(fs);
  // Machines (an elevator a little above the floor, a spinning bar on its post) are no
  // floating ground.
  install(939, "machines");
  fs = lint(939);
  EXPECT_TRUE(fs.empty()) << all(fs);
}

TEST_F(LintFixture, EachRuleFindsItsFaultAndNamesFileAndObject) {
  struct Case {
    const char* fixture;
    const char* rule;
    const char* object;  // the path the finding names ("" for the file)
    const char* says;    // part of the message
  };
  const Case cases[] = {
      {"floating", "floating", "Shelf", "floats 0.15 above \"Floor\""},
      {"overlap", "overlap", "Box", "deep inside \"Ball\""},
      {"box_in_goal", "box-in-goal", "Box", "inside the goal zone"},
      {"hidden_goal", "hidden-goal", "Target/Flag", "covered by \"Screen\""},
      {"no_solution", "solution", "", "/meta/solution"},
      {"no_text", "text", "", "/meta/title"},
      {"no_colour", "colour", "Floor", "nothing draws it"},
      {"style", "style", "Wall", "fixed style"},
      {"machine_style", "style", "Spinner/Blade", "a machine drawn in the fixed style"},
      {"hint", "hint", "MainUI/Hint/Path", "starts at (5.00, 2.00), 12.0 units from every point"},
  };
  int number = 941;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    install(number, c.fixture);
    auto fs = lint(number);
    ASSERT_FALSE(fs.empty()) << "no finding";
    // The one fault of the fixture, and nothing else.
    for (auto& f : fs) EXPECT_EQ(f.rule, c.rule) << all(fs);
    EXPECT_EQ(fs.front().object, c.object) << all(fs);
    EXPECT_NE(fs.front().message.find(c.says), std::string::npos) << all(fs);
    const std::string file = "/Level/" + ink::testing::DataCopy::levelName(number) + ".json";
    EXPECT_TRUE(fs.front().file.ends_with(file)) << fs.front().file;
    ++number;
  }
}

TEST_F(LintFixture, TheLevelLabelMustNameItsOwnLevel) {
  // The shell's label reads "Level 1": right for the first level of a mode, wrong elsewhere.
  install(111, "clean");
  auto fs = lint(111);
  EXPECT_TRUE(fs.empty()) << all(fs);
  install(149, "clean");
  fs = lint(149);
  ASSERT_EQ(fs.size(), 1u) << all(fs);
  EXPECT_EQ(fs[0].rule, "text");
  EXPECT_EQ(fs[0].object, "MainUI/Top/Stars/ShowLevelNumber");
  EXPECT_NE(fs[0].message.find("reads \"Level 1\", not \"Level 19\""), std::string::npos)
      << all(fs);
}

TEST_F(LintFixture, ProofFailsOnAFinding) {
  // The style fixture's tap drops its box into the goal: the play passes, the lint does not.
  install(960, "style");
  // The floating shelf's tap wins nothing: the reason names the failed play, then the finding.
  install(961, "floating");
  ProofOptions o;
  o.resourceDir = data_.path();
  o.lint = true;
  o.winTimeLimit = 8;
  ProofResult won = proveLevel(960, o);
  EXPECT_FALSE(won.passed);
  EXPECT_EQ(won.stars, 3);
  ASSERT_EQ(won.findings.size(), 1u);
  EXPECT_EQ(won.reason, won.findings[0].text());
  o.checkIdle = false;
  ProofResult lost = proveLevel(961, o);
  EXPECT_FALSE(lost.passed);
  EXPECT_EQ(lost.reason.find("not won within"), 0u) << lost.reason;
  EXPECT_NE(lost.reason.find("\n" + lost.findings.at(0).text()), std::string::npos) << lost.reason;
}

}  // namespace
}  // namespace inkfall
