// ElevateControl: an elevator platform that travels between a lower and an upper stop while the
// player holds the level's up or down button (the flags `up` and `down` of BasicModeGC on
// "MainUI") or the up or down arrow key, at 0.2 world units per second each. Button and key add
// up: both held move it twice as far. The platform is placed directly, not through a body:
// what rests on it is carried by the contact. Its start shows the HUD's elevator buttons
// ("Elevate Buttons" under "MainUI"), which levels without an elevator never see.
//
// ElevatorRail: draws an elevator's track in the world, from its lower stop to its upper one,
// with a stop bar at each end, so the player sees where the platform can go.
#pragma once

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/render/render.h"

namespace inkfall {

class BasicModeGC;

class ElevateControl : public ink::Component {
 private:
  float speed = 0.2f;  // world units per second; fixed

 public:
  ink::Handle<ink::GameObject> maxUp;    // the upper stop (x, y used)
  ink::Handle<ink::GameObject> maxDown;  // the lower stop (x, y used)

 private:
  ink::Handle<BasicModeGC> basicModeGC;  // on "MainUI", taken at start

 public:
  static constexpr const char* kButtons = "Elevate Buttons";  // under "MainUI"

  float travelSpeed() const { return speed; }

  // With the up flag: towards the upper stop; then with the down flag: towards the lower one.
  void Elevate();
  // The same for the up and down arrow keys, independent of the flags.
  void ElevateWithKeyboard();

  void start() override;
  void update() override;

 private:
  // Moves the platform's (x, y) towards `stop` by at most speed × frame time without passing
  // it; z becomes 0.
  void moveTowards(const ink::Handle<ink::GameObject>& stop);
};

class ElevatorRail : public ink::Renderer2D {
 public:
  ink::Handle<ElevateControl> elevator;  // whose stops the track joins
  float gauge = 0.34f;                   // distance between the two rails, world units
  float width = 0.07f;                   // of a rail, world units
  float stopLength = 0.9f;               // of the bar across each stop, world units
  ink::Color color = ink::Color::rgba8(142, 134, 170);
  ink::Color stopColor = ink::Color::rgba8(91, 82, 112);

  void draw(ink::Canvas& canvas) override;
};

}  // namespace inkfall
