// Fuzz target: the remote-settings parser (what a server or a file:// answer brings back).
// Whatever it takes must be plain values that the typed readers can look at.
#include <cstdint>
#include <string>

#include "platform/base/log.h"
#include "services/analytics_sdk.h"
#include "services/local_analytics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    ink::Log::setEcho(false);
    return true;
  }();
  (void)quiet;
  std::string body(reinterpret_cast<const char*>(data), size);
  inkfall::LocalRemoteConfig::Values values;
  std::string why;
  if (!inkfall::LocalRemoteConfig::parse(body, values, why)) {
    if (why.empty() || why.find('\n') != std::string::npos || !values.empty()) __builtin_trap();
    return 0;
  }
  for (auto& [key, text] : values) {
    inkfall::ConfigValue v{text, true};
    (void)v.longValue();
    (void)v.stringValue();
  }
  return 0;
}
