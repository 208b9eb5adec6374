// Fuzz target: the template reader. Any text is read as a template or scene file; whatever
// reads cleanly is built into a headless scene and run for a few frames (physics included), so
// a value that passes the checks but would trip Box2D or a component is found too.
//
// Property: no crash, no sanitizer report, and a refused file gives exactly one line that
// starts with the file's label.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    ink::Log::setEcho(false);
    return true;
  }();
  (void)quiet;
  ink::Engine::Config cfg;
  cfg.headless = true;
  cfg.resourceDir = INKFALL_SOURCE_DATA_DIR;  // includes and prefabs of the game's own data
  ink::Engine engine(cfg);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  ink::Prefab t = engine.templates().parseText(text, "fuzz.json", &error);
  if (!t) {
    if (error.rfind("fuzz.json: ", 0) != 0 || error.find('\n') != std::string::npos)
      __builtin_trap();
    return 0;
  }
  bool built = t->isScene()
                   ? engine.templates().buildScene(*t, engine.scene(), &error)
                   : engine.templates().instantiate(*t, engine.scene(), nullptr, &error) != nullptr;
  // A checked template builds: its data was checked completely when it was read.
  if (!built) __builtin_trap();
  engine.run(3);
  return 0;
}
