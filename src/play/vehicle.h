// Vehicle: what the HUD's drive buttons need of a level's vehicle ("CarLeft" or "CarRight"):
// on the release of a drive button the vehicle's idle-animation cycle starts again.
#pragma once

namespace inkfall {

class Vehicle {
 public:
  virtual ~Vehicle() = default;
  // The drive buttons were let go at game clock `clock` (s).
  virtual void restartIdle(double clock) = 0;
};

}  // namespace inkfall
