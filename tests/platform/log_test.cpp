// The log file: every line timestamped, and the file kept under its size cap by moving it to
// "<name>.1" (one generation kept), so a long-running game never fills the disk.
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/harness.h"

namespace ink {
namespace {

// Lines come back without their newline. A file that can't be opened gives an empty list, which
// the callers' size checks then catch.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class LogFile : public ::testing::Test {
 protected:
  LogFile() {
    Log::setEcho(false);
    Log::setLevel(LogLevel::Info);
  }
  // This body runs before dir is destroyed, so the log file is closed before its folder object
  // goes.
  ~LogFile() override {
    Log::closeFile();
    Log::setLevel(level_);
    Log::setEcho(true);
  }
  // Initialised before the constructor body runs, so it holds the level from before the switch to
  // Info.
  LogLevel level_ = Log::level();
  testing::TempDir dir;
  // Built from dir, so it has to be declared after it.
  std::filesystem::path file = dir.path() / "inkfall.log";
};

TEST_F(LogFile, LinesCarryALocalTimestampAndTheLevel) {
  ASSERT_TRUE(Log::openFile(file));
  Log::info("first");
  Log::error("second");
  Log::debug("dropped below the level");
  Log::closeFile();
  std::vector<std::string> lines = linesOf(file);
  ASSERT_EQ(lines.size(), 2u);
  // Milliseconds and a numeric UTC offset such as +0100 are required. regex_match covers the whole
  // line, so extra text at either end fails too.
  const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4})";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + R"( \[info\] first)"))) << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"( \[error\] second)"))) << lines[1];
}

TEST_F(LogFile, RotatesAtItsCapAndKeepsOneGeneration) {
  // A line here takes about 60 bytes, so 40 of them come to roughly four times the cap. The file
  // therefore rotates more than once, and ".1" has to be replaced.
  const uintmax_t cap = 600;
  ASSERT_TRUE(Log::openFile(file, cap));
  for (int i = 0; i < 40; ++i) Log::info("line " + std::to_string(i) + " of the long run");
  Log::closeFile();

  std::filesystem::path older = dir.path() / "inkfall.log.1";
  ASSERT_TRUE(std::filesystem::exists(older));
  EXPECT_LE(std::filesystem::file_size(file), cap);
  EXPECT_LE(std::filesystem::file_size(older), cap);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "inkfall.log.2"));
  std::vector<std::string> now = linesOf(file), before = linesOf(older);
  ASSERT_FALSE(now.empty());
  ASSERT_FALSE(before.empty());
  EXPECT_NE(now.back().find("line 39 of the long run"), std::string::npos) << now.back();
  // The two files hold the newest lines, in order, with none lost or cut at the seam.
  std::vector<std::string> both = before;
  both.insert(both.end(), now.begin(), now.end());
  int first = 40 - int(both.size());
  for (size_t k = 0; k < both.size(); ++k)
    EXPECT_NE(both[k].find("] line " + std::to_string(first + int(k)) + " of the long run"),
              std::string::npos)
        << both[k];
}

TEST_F(LogFile, AFileAlreadyOverItsCapIsMovedAsideOnOpen) {
  std::ofstream(file) << std::string(1000, 'x') << "\n";
  ASSERT_TRUE(Log::openFile(file, 500));
  Log::info("fresh start");
  Log::closeFile();
  // The 1000 characters and the newline: the old file is moved whole, not trimmed to the cap.
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "inkfall.log.1"), 1001u);
  std::vector<std::string> lines = linesOf(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("fresh start"), std::string::npos);
}

TEST_F(LogFile, AnUnwritablePlaceIsReportedNotFatal) {
  // The parent folders don't exist, and openFile returns false instead of making them.
  EXPECT_FALSE(Log::openFile(dir.path() / "no" / "such" / "folder" / "inkfall.log"));
  // Nothing is checked afterwards: the point is that logging without an open file returns
  // normally.
  Log::info("still fine on stderr only");
}

}  // namespace
}  // namespace ink
