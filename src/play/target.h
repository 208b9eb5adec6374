// Target: the goal zone of a goal-zone level, on the level object "Target". Its trigger
// collider notices the box's "BoxCheck" collider entering and leaving; the win controller
// times its countdown from the latest entry.
#pragma once

#include "platform/core/object.h"

namespace inkfall {

class Target : public ink::Component {
 public:
  // True from the entry of a "BoxCheck" collider until the exit of one (any one, even while
  // another is still inside).
  bool beginCountTime = false;
  double timeLine = 0;  // game clock (s) of the latest "BoxCheck" entry

  void onTriggerEnter(const ink::Collision& other) override;
  void onTriggerExit(const ink::Collision& other) override;
};

}  // namespace inkfall
