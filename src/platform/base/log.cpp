/*
 * Log::write hands a message to the listeners, then, if its level is high enough, to stderr and
 * the open file. The static functions share one LogState, built on first use. openFile sets the
 * path and size cap that write checks before each line and rotate acts on. LogCapture is a
 * listener that stores the messages for as long as it lives.
 */
#include "platform/base/log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace ink {
namespace {

struct LogState {
  std::mutex mutex;  // the analytics continuation may log from a worker thread
  LogLevel level = LogLevel::Info;
  bool echo = true;
  std::ofstream file;
  std::filesystem::path filePath;
  // Counted along with each write, so the file system is asked for the size only on opening.
  uintmax_t fileBytes = 0;  // size of the open file
  uintmax_t maxFileBytes = Log::kDefaultMaxFileBytes;
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
  // The environment is read once, at the first use of the log. An unknown value leaves the level
  // at Info.
  LogState() {
    if (const char* env = std::getenv("INKFALL_LOG")) {
      std::string v = env;
      if (v == "debug")
        level = LogLevel::Debug;
      else if (v == "warning")
        level = LogLevel::Warning;
      else if (v == "error")
        level = LogLevel::Error;
    }
  }
};

LogState& state() {
  static LogState s;
  return s;
}

const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

// "2025-03-14T09:26:53.589+0100": local time, milliseconds, offset from UTC.
std::string timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // The remainder is the part below a second: 1710408413589 ms gives 589.
  int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char day[32], zone[8];
  std::strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03d%s", day, ms, zone);
  return out;
}

// With the lock held: the file becomes "<name>.1" and an empty one takes its place.
void rotate(LogState& s) {
  if (s.file.is_open()) s.file.close();
  std::filesystem::path old = s.filePath;
  // += appends to the file name itself ("inkfall.log" to "inkfall.log.1"); /= would make a path
  // inside it.
  old += ".1";
  std::error_code ec;
  std::filesystem::rename(s.filePath, old, ec);
  // If the rename failed (a read-only folder), start the file over rather than grow it.
  s.file.open(s.filePath, ec ? std::ios::trunc : std::ios::app);
  // Holds both ways: after the rename the append creates a new file, and after a failed rename the
  // old one is truncated.
  s.fileBytes = 0;
}

}  // namespace

void Log::write(LogLevel level, std::string_view message) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Listeners hear every level, even lines dropped below. They run with the mutex held, and it is
  // not recursive, so a listener must not call write, addListener or removeListener.
  for (auto& [id, l] : s.listeners) l(level, message);
  if (level < s.level) return;
  // The precision limits the read to the message, since a string_view need not end in a zero byte.
  if (s.echo)
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
  if (s.file.is_open()) {
    std::string line = timestamp() + " [" + levelName(level) + "] ";
    line.append(message);
    line += '\n';
    // With a cap of 100 and 90 bytes written, a line of 10 still fits and one of 20 rotates first.
    // An empty file takes a line of whatever length, since rotating it would gain nothing.
    if (s.fileBytes > 0 && s.fileBytes + line.size() > s.maxFileBytes) rotate(s);
    s.file << line;
    // Hands each line to the system at once, so it is not lost in the stream's buffer if the
    // program crashes.
    s.file.flush();
    s.fileBytes += line.size();
  }
}

void Log::setLevel(LogLevel level) {
  std::lock_guard lock(state().mutex);
  state().level = level;
}
LogLevel Log::level() { return state().level; }
void Log::setEcho(bool echo) {
  std::lock_guard lock(state().mutex);
  state().echo = echo;
}
bool Log::openFile(const std::filesystem::path& file, uintmax_t maxBytes) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  s.filePath = file;
  // With a cap of 0, even an empty or absent file would count as full below and be rotated.
  s.maxFileBytes = std::max<uintmax_t>(maxBytes, 1);
  if (file.empty()) return true;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  // A file that does not exist yet reports an error here and counts as empty.
  s.fileBytes = ec ? 0 : size;
  if (s.fileBytes >= s.maxFileBytes)
    rotate(s);
  else
    s.file.open(file, std::ios::app);
  if (!s.file.is_open()) {
    std::fprintf(stderr, "[warning] cannot write the log file %s: %s\n", file.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}
void Log::closeFile() { openFile({}); }

int Log::addListener(Listener l) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and are not reused, so removing an old id twice cannot hit a newer listener.
  int id = s.nextId++;
  s.listeners[id] = std::move(l);
  return id;
}
void Log::removeListener(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.listeners.erase(id);
}

LogCapture::LogCapture() {
  // The listener holds `this`, which is why the class cannot be copied. The text is copied because
  // the view is good only during the call.
  id_ = Log::addListener([this](LogLevel, std::string_view m) { lines_.emplace_back(m); });
}
// Removal waits for the log's mutex, so a write in progress on another thread is done with lines_
// before it is destroyed.
LogCapture::~LogCapture() { Log::removeListener(id_); }
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
// Counts lines, not occurrences: a line holding the text twice adds one. An empty text matches
// every line.
size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (auto& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace ink
