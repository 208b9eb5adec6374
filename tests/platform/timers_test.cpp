// Timed steps on the game clock: in which frame a step due at time t runs, and when it is dropped.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "support/harness.h"

namespace ink {
namespace {

struct Waiter : Component {
  std::vector<uint64_t> ranIn;
  int pings = 0;
  void Ping() { ++pings; ranIn.push_back(engine().time().frame); }
};

INK_COMPONENT(Waiter, "TestWaiter") { t.op("Ping", &Waiter::Ping); }

struct Case {
  double delay;
  uint64_t scheduledIn;
  uint64_t expectedFrame;
};

// At 60 fps the clock in frame k is k/60; a step scheduled in frame s with delay d runs in the
// first frame whose clock reaches s/60 + d: after ceil(60·d) frames.
TEST(Timers, DueFrameAtSixtyFramesPerSecond) {
  const Case cases[] = {{0.1, 1, 7}, {0.26, 1, 17}, {1.5, 1, 91}, {0.1, 10, 16}, {0.0, 5, 6}};
  for (const Case& c : cases) {
    testing::Harness h(false);
    auto* w = h.scene().createObject("W")->addComponent<Waiter>();
    h.run(int(c.scheduledIn - 1));
    struct Scheduler : Component {
      Waiter* w;
      double delay;
      uint64_t when;
      void update() override {
        if (engine().time().frame == when) w->after(delay, [this] { w->Ping(); });
      }
    };
    auto* s = h.scene().createObject("S")->addComponent<Scheduler>();
    s->w = w;
    s->delay = c.delay;
    s->when = c.scheduledIn + 1;  // the scheduler starts one frame after it is made
    h.run(int(c.expectedFrame + 1 + 5));
    ASSERT_EQ(w->ranIn.size(), 1u) << "delay " << c.delay;
    EXPECT_EQ(w->ranIn[0], c.expectedFrame + 1) << "delay " << c.delay << " scheduled in frame " << c.scheduledIn + 1;
  }
}

TEST(Timers, StepOfADestroyedOwnerNeverRuns) {
  testing::Harness h(false);
  GameObject* o = h.scene().createObject("W");
  auto* w = o->addComponent<Waiter>();
  bool ran = false;
  h.run(1);
  w->after(0.5, [&] { ran = true; });
  h.run(10);
  h.scene().destroy(o);
  h.run(60);
  EXPECT_FALSE(ran);
  EXPECT_EQ(h.scene().timers().size(), 0u);
}

TEST(Timers, StepsDropWithADeactivatedObjectAndWithTheScene) {
  testing::Harness h(false);
  GameObject* o = h.scene().createObject("W");
  auto* w = o->addComponent<Waiter>();
  int ran = 0;
  w->after(0.2, [&] { ++ran; });
  o->setActive(false);
  o->setActive(true);
  h.run(30);
  EXPECT_EQ(ran, 0);
  w->after(0.2, [&] { ++ran; });
  h.engine().openEmptyScene("Next");
  h.run(30);
  EXPECT_EQ(ran, 0);
}

TEST(Timers, StepsChainAndManyRunAtOnce) {
  testing::Harness h(false);
  auto* w = h.scene().createObject("W")->addComponent<Waiter>();
  std::vector<std::pair<int, uint64_t>> log;
  for (int i = 0; i < 5; ++i) w->after(0.1, [&, i] { log.push_back({i, h.engine().time().frame}); });
  w->after(0.05, [&] {
    log.push_back({100, h.engine().time().frame});
    w->after(0, [&] { log.push_back({101, h.engine().time().frame}); });
  });
  h.run(10);
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0], (std::pair<int, uint64_t>{100, 3}));
  EXPECT_EQ(log[1], (std::pair<int, uint64_t>{101, 4})) << "a step started by a step runs in a later frame";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(log[2 + i], (std::pair<int, uint64_t>{i, 6})) << "in scheduling order";
}

TEST(Timers, DelayedNamedOperation) {
  testing::Harness h(false);
  auto* w = h.scene().createObject("W")->addComponent<Waiter>();
  w->invoke("Ping", 4.0);
  h.run(239);
  EXPECT_EQ(w->pings, 0);
  h.run(1);
  EXPECT_EQ(w->pings, 1);
  EXPECT_EQ(w->ranIn[0], 240u);
  LogCapture log;
  w->invoke("NoSuchOperation", 0.1);
  h.run(10);
  EXPECT_TRUE(log.contains("NoSuchOperation"));
}

TEST(Timers, CancelledStepDoesNotRun) {
  testing::Harness h(false);
  auto* w = h.scene().createObject("W")->addComponent<Waiter>();
  bool a = false, b = false;
  uint64_t idB = 0;
  w->after(0.1, [&] {
    a = true;
    w->cancelTimer(idB);  // due in the same frame, cancelled before its turn
  });
  idB = w->after(0.1, [&] { b = true; });
  h.run(10);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
}

}  // namespace
}  // namespace ink
