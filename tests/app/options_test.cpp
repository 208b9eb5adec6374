// The executable's command line: every option, its value checks, and the combinations that
// make no sense.
#include "app/options.h"

#include <gtest/gtest.h>

#include "app/manpage.h"

namespace inkapp {
namespace {

// Lets a test write its command line as plain literals. The list holds only the arguments, without
// a program name in front.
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
  // Mixes both ways of giving a value, "--frames=90" and a separate word. --frames also has to be
  // there because --screenshot is refused without it.
  ParseResult r =
      parse({"--headless", "--scene", "Demo", "--save-dir", "/tmp/x", "--frames=90", "--screenshot",
             "out.png", "--fullscreen", "--fixed-time", "--size", "800x600"});
  ASSERT_TRUE(r.ok()) << r.error;
  const Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.scene, "Demo");
  EXPECT_EQ(o.saveDir, "/tmp/x");
  EXPECT_EQ(o.frames, 90);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.fixedTime);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);

  // Parsed on its own, since --level and --scene together are an error.
  ParseResult l = parse({"--level", "114"});
  ASSERT_TRUE(l.ok()) << l.error;
  EXPECT_EQ(l.options.level, 114);
}

TEST(Options, BadInputIsOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // Each case pairs a command line with a fragment its error must contain, so the wording around
  // it is free to change. 0 and 151 sit just outside the permitted levels 1 to 150, and "7x"
  // checks that trailing letters are not dropped.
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
    // Expectations rather than assertions, so one failing case does not hide the others; the
    // fragment printed tells which case it was.
    EXPECT_FALSE(r.ok()) << c.mentions;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << "error: " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(Options, HelpListsEveryOption) {
  ParseResult r = parse({"--help"});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.options.help);
  // The names come from optionSpecs(), so an option added to that table is checked here without
  // touching the test.
  std::string text = usage();
  for (const OptionSpec& s : optionSpecs())
    EXPECT_NE(text.find(s.name), std::string::npos) << s.name;
  // Help wins over other checks: it is always answered.
  EXPECT_TRUE(parse({"--screenshot", "x.png", "--help"}).ok());
  EXPECT_TRUE(parse({"--version"}).options.version);
}

TEST(Options, OlderAndShortSpellingsLand) {
  // --data-dir is another spelling of --save-dir and fills the same field, with the value as a
  // separate word or after "=".
  EXPECT_EQ(parse({"--data-dir", "/tmp/saves"}).options.saveDir, "/tmp/saves");
  EXPECT_EQ(parse({"--data-dir=/tmp/saves"}).options.saveDir, "/tmp/saves");
  EXPECT_TRUE(parse({"-h"}).options.help);
  EXPECT_TRUE(parse({"-V"}).options.version);
  EXPECT_FALSE(parse({"-h=1"}).ok()) << "a flag takes no value in any spelling";
}

TEST(Options, AnUnknownWordSaysWhatToType) {
  struct Case {
    std::vector<std::string> args;
    const char* suggestion;  // "" when nothing is close
  };
  // The hint names the main spelling even when an alias is closer: "--datadir" is one dash away
  // from --data-dir, yet --save-dir is suggested. "-v" differs from -V only in case, while "-x"
  // and "play" are near nothing and must get no hint.
  const Case cases[] = {
      {{"--levle", "3"}, "did you mean --level?"},
      {{"--fram", "3"}, "did you mean --frames?"},
      {{"--datadir", "x"}, "did you mean --save-dir?"},
      {{"-v"}, "did you mean -V?"},
      {{"-x"}, ""},
      {{"--colour"}, ""},
      {{"verify"}, "did you mean verify-levels?"},
      {{"play"}, ""},
  };
  for (const Case& c : cases) {
    ParseResult r = parseOptions(c.args);
    // Stops the whole test if a bad word is accepted, as there would be no error text to examine.
    ASSERT_FALSE(r.ok()) << c.args[0];
    EXPECT_NE(r.error.find("type \"inkfall --help\""), std::string::npos) << r.error;
    // An empty suggestion demands the opposite: the error must not offer any guess.
    if (*c.suggestion)
      EXPECT_NE(r.error.find(c.suggestion), std::string::npos) << r.error;
    else
      EXPECT_EQ(r.error.find("did you mean"), std::string::npos) << r.error;
  }
}

// --help and the manual page come from the same tables: each lists every option (and its
// other spellings), command, environment variable, file and exit status.
TEST(Options, HelpAndManualPageListTheSameThings) {
  // The made-up version given to manPage is looked for again below, which shows that the page
  // prints its argument.
  std::string help = usage(), man = manPage("1.2.3");
  std::vector<std::string> names;
  for (const OptionSpec& s : optionSpecs()) {
    names.push_back(s.name);
    names.insert(names.end(), s.aliases.begin(), s.aliases.end());
  }
  for (const CommandSpec& c : commandSpecs()) names.push_back(c.name);
  // Pointers let the loop visit the three tables without copying them into the braced list.
  for (auto* table : {&environmentHelp(), &filesHelp(), &exitStatusHelp()})
    for (const HelpEntry& e : *table) names.push_back(e.name);
  for (const std::string& n : names) {
    EXPECT_NE(help.find(n), std::string::npos) << "--help lacks " << n;
    // The page holds names in escaped form, with "-" written as "\-", so the name goes through
    // roff() before the search; a plain "--save-dir" would not be found.
    EXPECT_NE(man.find(roff(n)), std::string::npos) << "the manual page lacks " << n;
  }
  for (const char* section : {"environment:", "files:", "exit status:"})
    EXPECT_NE(help.find(section), std::string::npos) << section;
  for (const char* section :
       {".SH OPTIONS", ".SH COMMANDS", ".SH ENVIRONMENT", ".SH FILES", ".SH EXIT STATUS"})
    EXPECT_NE(man.find(section), std::string::npos) << section;
  // rfind with position 0 can match only at the very start, so this checks that the page begins
  // with its title line.
  EXPECT_EQ(man.rfind(".TH INKFALL 6", 0), 0u);
  EXPECT_NE(man.find("inkfall 1.2.3"), std::string::npos);
  // Options in the page are real minus signs, so they can be copied into a terminal.
  EXPECT_NE(man.find("\\fB\\-\\-save\\-dir\\fR \\fIDIR\\fR"), std::string::npos);
  // `at` is the newline before a line and `next` the one that ends it, so the line has next - at -
  // 1 characters. Newlines at 10 and 91 give 80, which passes; 10 and 92 give 81, which fails.
  for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
    size_t next = help.find('\n', at + 1);
    // After the last newline there is no `next`; npos in the subtraction would look like an
    // enormous line and fail the test.
    if (next == std::string::npos) break;
    EXPECT_LE(next - at - 1, 80u) << "a --help line is wider than 80 columns: "
                                  << help.substr(at + 1, next - at - 1);
  }
}

}  // namespace
}  // namespace inkapp
