// The executable's command line: every option, its value checks, and the combinations that
// make no sense.
#include "app/options.h"

#include <gtest/gtest.h>

namespace inkapp {
namespace {

ParseResult parse(std::initializer_list<const char*> words) {
  std::vector<std::string> args(words.begin(), words.end());
  return parseOptions(args);
}

TEST(Options, NothingGivenPlaysInAWindow) {
  ParseResult r = parse({});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_FALSE(r.options.headless);
  EXPECT_TRUE(r.options.scene.empty());
  EXPECT_FALSE(r.options.level);
  EXPECT_EQ(r.options.frames, 0);
  EXPECT_TRUE(r.options.command.empty());
}

TEST(Options, EveryOptionLands) {
  ParseResult r =
      parse({"--headless", "--scene", "Demo", "--data-dir", "/tmp/x", "--frames=90", "--screenshot",
             "out.png", "--fullscreen", "--fixed-time", "--size", "800x600"});
  ASSERT_TRUE(r.ok()) << r.error;
  const Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "Demo");
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.frames, 90);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.fixedTime);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);

  ParseResult l = parse({"--level", "114"});
  ASSERT_TRUE(l.ok()) << l.error;
  EXPECT_EQ(l.options.level, 114);
}

TEST(Options, BadInputIsOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--levle", "3"}, "unknown option --levle"},
      {{"--level"}, "--level expects N"},
      {{"--level", "0"}, "from 1 to 150"},
      {{"--level", "151"}, "from 1 to 150"},
      {{"--level", "7x"}, "whole number"},
      {{"--frames", "-3"}, "--frames"},
      {{"--frames", "ten"}, "whole number"},
      {{"--headless=yes"}, "takes no value"},
      {{"--size", "big"}, "WIDTHxHEIGHT"},
      {{"--screenshot", "a.png"}, "needs --frames"},
      {{"--level", "3", "--scene", "Home"}, "give one"},
      {{"verify"}, "unknown command \"verify\""},
      {{"--scene="}, "expects a scene name"},
  };
  for (const Case& c : cases) {
    ParseResult r = parseOptions(c.args);
    EXPECT_FALSE(r.ok()) << c.mentions;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << "error: " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(Options, HelpListsEveryOption) {
  ParseResult r = parse({"--help"});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.options.help);
  std::string text = usage();
  for (const OptionSpec& s : optionSpecs())
    EXPECT_NE(text.find(s.name), std::string::npos) << s.name;
  // Help wins over other checks: it is always answered.
  EXPECT_TRUE(parse({"--screenshot", "x.png", "--help"}).ok());
  EXPECT_TRUE(parse({"--version"}).options.version);
}

}  // namespace
}  // namespace inkapp
