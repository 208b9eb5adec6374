/*
 * Turns trigger callbacks from colliders with one tag into a flag and an entry time for other code
 * to read.
 */
#include "play/target.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"

namespace inkfall {

namespace {
constexpr const char* kBoxCheckTag = "BoxCheck";
}

void Target::onTriggerEnter(const ink::Collision& other) {
  if (other.tag != kBoxCheckTag) return;
  beginCountTime = true;
  timeLine = engine().time().clock;
}

void Target::onTriggerExit(const ink::Collision& other) {
  if (other.tag != kBoxCheckTag) return;
  // timeLine keeps the last entry's time until a new entry overwrites it.
  beginCountTime = false;
}

INK_COMPONENT(Target, "Target") {
  t.field("beginCountTime", &Target::beginCountTime);
  t.field("timeLine", &Target::timeLine);
}

}  // namespace inkfall
