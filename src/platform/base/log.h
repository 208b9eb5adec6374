// Debug log: stderr plus a file (the executable puts it in the state directory,
// ~/.local/state/inkfall/inkfall.log). Never shown to the player.
//
// File lines carry a local timestamp with milliseconds and the UTC offset
// ("2025-03-14T09:26:53.589+0100 [info] ..."); stderr lines do not. The file is kept small:
// once it would pass its size cap it is renamed to "<name>.1" (replacing the one before) and a
// new file starts, so the log never holds more than about twice the cap.
#pragma once

#include <cstdint>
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
  static constexpr uintmax_t kDefaultMaxFileBytes = 2 * 1024 * 1024;
  // Also append to this file (empty path closes it), rotated at `maxBytes`. False, with one
  // line on stderr, when it cannot be opened (the log then goes to stderr only).
  static bool openFile(const std::filesystem::path& file,
                       uintmax_t maxBytes = kDefaultMaxFileBytes);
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
