// Template reader: reading and checking a level-sized document, and making one instance of it
// (what the play scene does per level and the drawing controller per stroke).
#include "platform/core/templates.h"

#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace {

struct BenchPart : ink::Component {
  int id = 0;
  float speed = 0;
  ink::Vec2 offset;
  std::string label;
  ink::Handle<ink::GameObject> target;
};

}  // namespace

INK_COMPONENT(BenchPart, "BenchPart") {
  t.field("id", &BenchPart::id);
  t.field("speed", &BenchPart::speed);
  t.field("offset", &BenchPart::offset);
  t.field("label", &BenchPart::label);
  t.field("target", &BenchPart::target);
}

namespace {

// A root with `groups` children, each with 4 children carrying two components; every part
// refers to its group's first child.
std::string levelText(int groups) {
  std::string s = R"({"root": {"name": "007", "children": [)";
  for (int g = 0; g < groups; ++g) {
    if (g) s += ",";
    std::string group = "G" + std::to_string(g);
    s += R"({"name": ")" + group + R"(", "position": [1, 2], "children": [)";
    for (int k = 0; k < 4; ++k) {
      if (k) s += ",";
      s += R"({"name": "P)" + std::to_string(k) + R"(", "layer": 8, "components": [)";
      s +=
          R"({"type": "BenchPart", "id": 3, "speed": 1.5, "offset": [0, 1], "label": "x", "target": ")" +
          group + R"(/P0"},)";
      s += R"({"type": "BenchPart", "id": 4}]})";
    }
    s += "]}";
  }
  return s + "]}}";
}

void BM_ReadAndCheck(benchmark::State& state) {
  ink::Log::setEcho(false);
  ink::Templates templates("data");
  std::string text = levelText(int(state.range(0)));
  for (auto _ : state) {
    ink::Prefab t = templates.parseText(text, "bench.json");
    benchmark::DoNotOptimize(t);
  }
  state.counters["objects"] = double(1 + 5 * state.range(0));
}
BENCHMARK(BM_ReadAndCheck)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_Instantiate(benchmark::State& state) {
  ink::Log::setEcho(false);
  ink::Engine engine({});
  ink::Prefab t = engine.templates().parseText(levelText(int(state.range(0))), "bench.json");
  if (!t) {
    state.SkipWithError("the bench document did not load");
    return;
  }
  for (auto _ : state) {
    ink::GameObject* o = engine.templates().instantiate(*t, engine.scene());
    benchmark::DoNotOptimize(o);
    engine.scene().destroy(o);
    engine.tick();
  }
  state.counters["objects"] = double(1 + 5 * state.range(0));
}
BENCHMARK(BM_Instantiate)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
