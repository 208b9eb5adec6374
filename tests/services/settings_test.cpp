// Build settings: the bundled file, environment overrides, values that do not fit, and the
// remote-settings address.
#include "services/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/base/log.h"
#include "support/harness.h"

namespace ink {
namespace {

// Loads build settings from small files in temporary directories and checks both the resulting
// fields and the lines logged. ScopedEnv sets a variable for the length of a block and then
// removes it, without restoring an earlier value; it keeps the name pointer, so that text must
// outlive it. Tests that look at the log open a LogCapture before calling load, since complaints
// are made during the load. Nearly all bad input is expected to leave a default in place and log
// one line that names where the fault is.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
  ~ScopedEnv() { ::unsetenv(name); }
  const char* name;
};

TEST(BuildSettings, TheBundledFileIsCompleteAndValid) {
  LogCapture log;
  BuildSettings s = BuildSettings::load(defaultResourceDir());
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
  EXPECT_EQ(s.adSdkKey.size(), 86u);
  for (const std::string* id : {&s.adInterstitialId, &s.adRewardedId}) {
    EXPECT_EQ(id->size(), 16u);
    // The result is npos only if all characters are lowercase hex digits, so an uppercase id would
    // fail.
    EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
  }
  EXPECT_EQ(s.storeUri.rfind("https://", 0), 0u);
  EXPECT_EQ(s.remoteConfigUrl, "");
  EXPECT_EQ(s.remoteSettingsUrl(defaultResourceDir()),
            fileUrl(defaultResourceDir() / "remote_config.json"));
}

TEST(BuildSettings, EnvironmentVariablesOverrideTheFile) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << R"({
    // comments are allowed
    "storeUri": "https://file.example.com/store",
    "adFillRate": 0.5, "adFailFirstLoads": 2, "remoteConfigUrl": "https://file.example.com/c"
  })";
  // Values set in both places show which one wins, such as 0.25 over 0.5. The ids and seconds are
  // set only here, and adFailFirstLoads only in the file.
  ScopedEnv a("INKFALL_STORE_URI", "https://env.example.com/store");
  ScopedEnv b("INKFALL_AD_FILL_RATE", "0.25");
  ScopedEnv c("INKFALL_AD_INTERSTITIAL_ID", "0123456789abcdef");
  ScopedEnv d("INKFALL_AD_REWARDED_SECONDS", "4");
  BuildSettings s = BuildSettings::load(dir.path());
  EXPECT_EQ(s.storeUri, "https://env.example.com/store");
  EXPECT_DOUBLE_EQ(s.adFillRate, 0.25);
  EXPECT_EQ(s.adFailFirstLoads, 2) << "from the file";
  EXPECT_EQ(s.adInterstitialId, "0123456789abcdef");
  EXPECT_DOUBLE_EQ(s.adRewardedSeconds, 4);
  EXPECT_EQ(s.remoteSettingsUrl(dir.path()), "https://file.example.com/c");
}

TEST(BuildSettings, ValuesThatDoNotFitAreReportedAndLeaveTheDefault) {
  testing::TempDir dir;
  // Covers a number out of range, a fraction where a whole number is needed, wrong types in both
  // directions, and a key that the settings do not have.
  std::ofstream(dir.path() / "settings.json") << R"({
    "adFillRate": 1.5, "adFailFirstLoads": 2.5, "storeUri": 7, "adSeed": "x", "colour": "red"
  })";
  struct Env {
    const char* name;
    const char* value;
  } bad[] = {{"INKFALL_AD_LOAD_DELAY", "soon"},
             {"INKFALL_AD_DISPLAY_FAIL_RATE", "-1"},
             {"INKFALL_CONFIG_MAX_BYTES", "12.5"},
             {"INKFALL_FETCH_TIMEOUT", ""},
             {"INKFALL_PICTURE_MAX_SIDE", "1e9"}};
  // The pointers keep each variable set until the test ends. A vector holding ScopedEnv directly
  // would copy its elements as it grows and destroy the old ones, which would unset the variables
  // before load runs.
  std::vector<std::unique_ptr<ScopedEnv>> envs;
  for (auto& e : bad) envs.push_back(std::make_unique<ScopedEnv>(e.name, e.value));
  LogCapture log;
  BuildSettings s = BuildSettings::load(dir.path());
  // Comparing with a fresh object keeps the test valid when a default changes.
  BuildSettings d;
  EXPECT_DOUBLE_EQ(s.adFillRate, d.adFillRate);
  EXPECT_EQ(s.adFailFirstLoads, d.adFailFirstLoads);
  EXPECT_EQ(s.storeUri, d.storeUri);
  EXPECT_EQ(s.adSeed, d.adSeed);
  EXPECT_DOUBLE_EQ(s.adLoadDelaySeconds, d.adLoadDelaySeconds);
  EXPECT_DOUBLE_EQ(s.adDisplayFailRate, d.adDisplayFailRate);
  EXPECT_EQ(s.configMaxBytes, d.configMaxBytes);
  EXPECT_DOUBLE_EQ(s.fetchTimeoutSeconds, d.fetchTimeoutSeconds);
  EXPECT_EQ(s.pictureMaxSide, d.pictureMaxSide);
  // Exactly one line for each fault: none may be swallowed, and none reported twice.
  for (const char* key : {"/adFillRate", "/adFailFirstLoads", "/storeUri", "/adSeed", "/colour"})
    EXPECT_EQ(log.count(key), 1u) << key;
  for (auto& e : bad) EXPECT_EQ(log.count(e.name), 1u) << e.name;
}

TEST(BuildSettings, ABrokenFileGivesTheDefaultsWithOneLine) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "settings.json") << "{ \"storeUri\": ";
  LogCapture log;
  BuildSettings s = BuildSettings::load(dir.path());
  EXPECT_EQ(s.storeUri, BuildSettings{}.storeUri);
  EXPECT_EQ(log.lines().size(), 1u);
}

// Files that would crash a reader or overflow a number: the defaults, and one line with the
// file and the JSON path.
TEST(BuildSettings, DeepNestingAndHugeNumbersGiveTheDefaultsWithTheirPath) {
  // 1e400 is beyond the largest double, about 1.8e308, and 5000000000 is more than the 4294967295
  // that 32 bits can hold, so both are refused although they are valid JSON.
  struct Case {
    std::string text;
    const char* line;
  } cases[] = {
      {R"({"storeUri": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "settings.json: /storeUri/0/0/0"},
      {R"({"fetchTimeoutSeconds": 1e400})",
       "settings.json: /fetchTimeoutSeconds: number out of range"},
      {R"({"configMaxBytes": 5000000000})",
       "settings.json: /configMaxBytes: expected a whole number"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::ofstream(dir.path() / "settings.json") << c.text;
    LogCapture log;
    BuildSettings s = BuildSettings::load(dir.path());
    EXPECT_EQ(s.fetchTimeoutSeconds, BuildSettings{}.fetchTimeoutSeconds);
    EXPECT_EQ(s.configMaxBytes, BuildSettings{}.configMaxBytes);
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find(c.line), std::string::npos) << log.lines()[0].substr(0, 200);
  }
}

TEST(BuildSettings, TheSdkKeyIsNeverQuotedEvenWhenSomethingIsWrongNearIt) {
  testing::TempDir dir;
  // A number is the wrong type for the key, so the file's entry draws a complaint while the
  // environment supplies the value used. Neither text may appear in the log.
  std::ofstream(dir.path() / "settings.json") << R"({"adSdkKey": 12345678901234})";
  ScopedEnv key("INKFALL_AD_SDK_KEY", "env-secret-value-0123456789");
  LogCapture log;
  BuildSettings s = BuildSettings::load(dir.path());
  EXPECT_EQ(s.adSdkKey, "env-secret-value-0123456789");
  EXPECT_EQ(log.count("/adSdkKey"), 1u);
  for (auto& l : log.lines()) {
    EXPECT_EQ(l.find("12345678901234"), std::string::npos) << l;
    EXPECT_EQ(l.find("env-secret"), std::string::npos) << l;
  }
  // A syntax error right after the key names the place, not what it read there.
  std::ofstream(dir.path() / "settings.json") << R"({"adSdkKey": "file-secret-value-0123" x})";
  // Forgets the first load's lines, so the count below covers the second load alone.
  log.clear();
  BuildSettings::load(dir.path());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("line 1, column"), std::string::npos) << log.lines()[0];
  EXPECT_EQ(log.lines()[0].find("file-secret"), std::string::npos) << log.lines()[0];
}

TEST(FileUrl, PercentEncodesWhatAUrlCannotHold) {
  EXPECT_EQ(fileUrl("/data/remote_config.json"), "file:///data/remote_config.json");
  // A raw # would start a fragment and a raw % an escape, so they become %23 and %25, and the
  // space becomes %20. Slashes stay, as they separate the path's parts.
  EXPECT_EQ(fileUrl("/my data/ink#1/%.json"), "file:///my%20data/ink%231/%25.json");
}

}  // namespace
}  // namespace ink
