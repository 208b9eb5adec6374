#include "platform/base/log.h"

#include <cstdio>
#include <cstdlib>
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
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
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

}  // namespace

void Log::write(LogLevel level, std::string_view message) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  for (auto& [id, l] : s.listeners) l(level, message);
  if (level < s.level) return;
  if (s.echo)
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
  if (s.file.is_open()) {
    s.file << '[' << levelName(level) << "] " << message << '\n';
    s.file.flush();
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
void Log::openFile(const std::filesystem::path& file) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file.is_open()) s.file.close();
  if (!file.empty()) s.file.open(file, std::ios::app);
}
void Log::closeFile() { openFile({}); }

int Log::addListener(Listener l) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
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
  id_ = Log::addListener([this](LogLevel, std::string_view m) { lines_.emplace_back(m); });
}
LogCapture::~LogCapture() { Log::removeListener(id_); }
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
size_t LogCapture::count(std::string_view text) const {
  size_t n = 0;
  for (auto& l : lines_)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace ink
