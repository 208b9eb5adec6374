// Opening links: only allowed schemes, and the URI reaches the opener as one argument, never
// through a shell.
#include "platform/io/opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/base/log.h"
#include "services/settings.h"
#include "support/harness.h"

namespace ink {
namespace {

// Checks which links pass the scheme filter, then runs openUri against a small shell script that
// records its arguments. The Opener fixture writes that script into a temporary directory, and
// tests that launch it poll for the recorded file, because the script runs apart from the test.
// Refused links and a missing program are judged by the false result and the captured log. The
// last test follows the program's name from the settings to the engine's uriOpener.
TEST(UriAllowed, OnlyWellFormedLinksOfTheAllowedSchemes) {
  std::vector<std::string> web = {"http", "https"};
  struct Case {
    const char* uri;
    bool ok;
  } cases[] = {
      {"https://store.example.com/apps/inkfall", true},
      {"HTTP://store.example.com/", true},
      {"http://127.0.0.1:8080/a?b=c&d=e#f", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"market://details?id=ink", false},
      {"https:", false},
      {"https:/store", false},
      {"https://", false},
      {"https://a b.example.com/", false},
      {"https://store.example.com/\n--help", false},
      {"-https://x", false},
      {"", false},
      {"store.example.com", false},
  };
  for (auto& c : cases) EXPECT_EQ(uriAllowed(c.uri, web), c.ok) << c.uri;
  EXPECT_TRUE(uriAllowed("market://details?id=ink", {"market"}));
  EXPECT_EQ(uriScheme("HTTPS://x"), "https");
  EXPECT_EQ(uriScheme("no scheme"), "");
}

class Opener : public ::testing::Test {
 protected:
  Opener() {
    // A stand-in opener that writes each argument it gets on a line of its own.
    script = dir.path() / "fake-opener";
    out = dir.path() / "args.txt";
    // The script writes to a .tmp file and then renames it, so args.txt exists only once it is
    // complete. waitForArgs polls for existence alone and could otherwise read half a list.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << out.string() << ".tmp' && mv '" << out.string() << ".tmp' '"
                          << out.string() << "'\n";
    ::chmod(script.c_str(), 0755);
  }
  // After five seconds it stops waiting and returns an empty string, so a script that never ran
  // fails the comparison instead of hanging the test.
  std::string waitForArgs() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(out);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  testing::TempDir dir;
  std::filesystem::path script, out;
};

TEST_F(Opener, TheUriIsPassedAsOneArgumentWithNothingInterpreted) {
  // A shell would split this at ; & and |, run $(id) and `id`, and eat the quotes. The script
  // prints one line per argument, so a split would also show as extra lines.
  std::string uri = "https://store.example.com/a;touch%20x?q=$(id)&r=`id`|cat'\"";
  UriOpenerOptions o;
  o.program = script.string();
  ASSERT_TRUE(openUri(uri, o));
  EXPECT_EQ(waitForArgs(), uri + "\n");
}

TEST_F(Opener, RefusedLinksStartNothingAndSaySoOnce) {
  UriOpenerOptions o;
  o.program = script.string();
  LogCapture log;
  EXPECT_FALSE(openUri("javascript:alert(1)", o));
  EXPECT_FALSE(openUri("file:///etc/passwd", o));
  EXPECT_EQ(log.count("refused"), 2u);
  // Gives a wrongly started script time to write its file before the check that there is none.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Opener, AMissingProgramIsAFailureWithALogLine) {
  UriOpenerOptions o;
  o.program = (dir.path() / "no-such-opener").string();
  LogCapture log;
  EXPECT_FALSE(openUri("https://store.example.com/", o));
  EXPECT_TRUE(log.contains("cannot start"));
  auto opener = desktopUriOpener(o);
  EXPECT_FALSE(opener("https://store.example.com/"));
}

// The executable's opener is the program the build settings name, from the file or from
// INKFALL_URI_OPENER.
TEST_F(Opener, TheBuildSettingsNameTheOpenerProgram) {
  // The file and the environment name different programs, so the two loads show that the
  // environment wins and that the file counts once the variable is gone.
  std::ofstream(dir.path() / "settings.json") << R"({"uriOpener": "/nowhere/opener"})";
  ::setenv("INKFALL_URI_OPENER", script.c_str(), 1);
  BuildSettings fromEnv = BuildSettings::load(dir.path());
  ::unsetenv("INKFALL_URI_OPENER");
  EXPECT_EQ(fromEnv.uriOpener, script.string());
  EXPECT_EQ(BuildSettings::load(dir.path()).uriOpener, "/nowhere/opener");

  testing::Harness h(false);
  Settings::install(h.engine(), fromEnv);
  useDesktopOpener(h.engine());
  ASSERT_TRUE(h.engine().uriOpener);
  ASSERT_TRUE(h.engine().uriOpener("https://store.example.com/apps/inkfall"));
  EXPECT_EQ(waitForArgs(), "https://store.example.com/apps/inkfall\n");
}

}  // namespace
}  // namespace ink
