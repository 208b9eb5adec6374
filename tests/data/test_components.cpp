/*
 * Implements small components for template tests and binds their members to the names a data file
 * uses. Markers report into one shared event list, while a probe records what it saw in its own
 * fields, so a test can read the order of setup afterwards.
 */
#include "test_components.h"

namespace ink::testing {

// A function-local static, built on first use and kept for the whole process, so entries pile up
// across scenes until a caller clears them.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

void TestMarker::awake() { events().push_back("awake marker " + std::to_string(id)); }
void TestMarker::start() { events().push_back("start marker " + std::to_string(id)); }

void TestProbe::setWatched(Handle<TestMarker> m) {
  watched = m;
  watchedSeenBySetter = m ? m->gameObject().name : "(none)";
  trace.push_back("watched");
}

// Snapshots the references at this moment; an empty target reads "(none)" and an empty marker -1.
void TestProbe::awake() {
  awoke = true;
  targetAtAwake = target ? target->name : "(none)";
  markerIdAtAwake = marker ? marker->id : -1;
}

}  // namespace ink::testing

using ink::testing::TestCounter;
using ink::testing::TestDerivedCounter;
using ink::testing::TestHud;
using ink::testing::TestMarker;
using ink::testing::TestProbe;

INK_COMPONENT(TestMarker, "TestMarker") { t.field("id", &TestMarker::id); }

INK_COMPONENT(TestCounter, "TestCounter") {
  t.field("pings", &TestCounter::pings);
  t.op("Ping", &TestCounter::Ping);
}

INK_COMPONENT(TestProbe, "TestProbe") {
  t.field("count", &TestProbe::count);
  t.field("speed", &TestProbe::speed);
  t.field("label", &TestProbe::label);
  t.field("values", &TestProbe::values);
  t.field("offset", &TestProbe::offset);
  t.field("anchor", &TestProbe::anchor);
  t.field("tint", &TestProbe::tint);
  t.field("target", &TestProbe::target);
  t.field("targets", &TestProbe::targets);
  t.field("marker", &TestProbe::marker);
  t.field("prefab", &TestProbe::prefab);
  t.field("onPress", &TestProbe::onPress);
  t.field("onRelease", &TestProbe::onRelease);
  t.property("watched", &TestProbe::setWatched);
  // Both handlers ignore their value and log only their name, so trace shows their order relative
  // to "watched".
  t.custom("first",
           [](TestProbe& p, const ink::json&, ink::FieldContext&) { p.trace.push_back("first"); });
  t.custom("second",
           [](TestProbe& p, const ink::json&, ink::FieldContext&) { p.trace.push_back("second"); });
}

INK_COMPONENT(TestHud, "TestHud") {
  t.field("star1", &TestHud::star1);
  t.field("star2", &TestHud::star2);
  t.field("star3", &TestHud::star3);
  t.field("drawer", &TestHud::drawer);
  t.field("goal", &TestHud::goal);
}

INK_COMPONENT(TestDerivedCounter, "TestDerivedCounter") {
  // These names resolve to members of TestBaseCounter, so t must accept a base's member pointers.
  t.field("step", &TestDerivedCounter::step);
  t.property("stepTwice", &TestDerivedCounter::setStepTwice);
  t.op("Add", &TestDerivedCounter::Add);
}
