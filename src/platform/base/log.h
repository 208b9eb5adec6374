// Debug log: stderr plus a file in the data directory. Never shown to the player.
#pragma once

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
 public:
  static void write(LogLevel level, std::string_view message);
  static void debug(std::string_view m) { write(LogLevel::Debug, m); }
  static void info(std::string_view m) { write(LogLevel::Info, m); }
  static void warning(std::string_view m) { write(LogLevel::Warning, m); }
  static void error(std::string_view m) { write(LogLevel::Error, m); }

  // Lines below this level are dropped everywhere (default Info; INKFALL_LOG=debug lowers it).
  static void setLevel(LogLevel level);
  static LogLevel level();
  // Echo to stderr (on by default; tests turn it off to keep their output readable).
  static void setEcho(bool echo);
  // Also append to this file (empty path closes it).
  static void openFile(const std::filesystem::path& file);
  static void closeFile();

  // Tests listen to the log to check the diagnostic lines the game writes.
  using Listener = std::function<void(LogLevel, std::string_view)>;
  static int addListener(Listener l);
  static void removeListener(int id);
};

// Collects every log line while alive; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<std::string>& lines() const { return lines_; }
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  void clear() { lines_.clear(); }

 private:
  int id_;
  std::vector<std::string> lines_;
};

}  // namespace ink
