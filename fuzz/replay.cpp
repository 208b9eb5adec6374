// Fuzz target: the replay reader (pointer scripts, and level files whose solution is one).
// Whatever reads cleanly must survive its own JSON round trip and a playback into a headless
// engine.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/io/pointer_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ink::Engine* engine = [] {
    ink::Log::setEcho(false);
    ink::Engine::Config cfg;
    cfg.headless = true;
    cfg.resourceDir = INKFALL_SOURCE_DATA_DIR;
    return new ink::Engine(cfg);
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ink::PointerScript script;
  std::string error;
  if (!ink::PointerScript::fromText(text, script, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  if (!(script.duration() >= 0 && script.duration() <= ink::PointerScript::kMaxSeconds))
    __builtin_trap();
  ink::PointerScript back;
  if (!ink::PointerScript::fromJson(script.toJson(), back, &error)) __builtin_trap();
  // Play the first second or so: every event due by then reaches the input.
  ink::PointerPlayer player(script, engine->time().clock);
  for (int i = 0; i < 60 && !player.finished(); ++i) {
    player.feed(*engine, engine->config().fixedFrameTime);
    engine->tick();
  }
  return 0;
}
