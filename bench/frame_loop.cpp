// Frame-loop overhead: one frame over 10,000 components that do almost nothing.
#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace {

// Measures the engine's per-frame cost by ticking scenes filled with a component whose update only
// increments an integer, then by queuing batches of delayed callbacks before each tick.
struct Counter : ink::Component {
  int n = 0;
  void update() override { ++n; }
};

void BM_FramePerComponent(benchmark::State& state) {
  ink::Log::setEcho(false);
  ink::Engine engine({});
  const int count = int(state.range(0));
  const int perObject = 4;
  // Counts must be multiples of 4, or the division drops components that the rate below still
  // counts; 1000 gives 250 objects.
  for (int i = 0; i < count / perObject; ++i) {
    ink::GameObject* o = engine.scene().createObject("O" + std::to_string(i));
    for (int k = 0; k < perObject; ++k) o->addComponent<Counter>();
  }
  engine.run(2);
  for (auto _ : state) engine.tick();
  // Inverting the rate yields seconds per component: a 100 µs tick over 10,000 gives 1e-8, or 10
  // ns.
  state.counters["ns_per_component"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerComponent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Timed steps: scheduling and running many short waits.
void BM_TimedSteps(benchmark::State& state) {
  ink::Log::setEcho(false);
  ink::Engine engine({});
  auto* c = engine.scene().createObject("T")->addComponent<Counter>();
  engine.run(1);
  for (auto _ : state) {
    // Delays cycle through 0 to 0.04 s, twenty callbacks each.
    for (int i = 0; i < 100; ++i) c->after(0.01 * (i % 5), [c] { ++c->n; });
    engine.tick();
  }
}
BENCHMARK(BM_TimedSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
