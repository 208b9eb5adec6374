// A log listener that is safe to read while worker threads write to the log (the dependency
// check's continuation logs from its own thread), for tests that poll the log between frames.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/log.h"

namespace inkfall::testing {

class LogLines {
 public:
  LogLines() {
    id_ = ink::Log::addListener([this](ink::LogLevel, std::string_view m) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(m);
    });
  }
  ~LogLines() { ink::Log::removeListener(id_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  size_t count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& l : lines_) n += l.find(text) != std::string::npos;
    return n;
  }
  bool contains(std::string_view text) const { return count(text) > 0; }

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace inkfall::testing
