// Animator: named states, each a small tween of its object's scale, position, rotation and
// alpha. Playing the state that is already playing does not restart it.
//
// In a data file:
//   {"type": "Animator", "defaultState": "idle", "states": [
//     {"name": "claim_pen", "duration": 0.6, "loop": true, "pingPong": true, "ease": "inOut",
//      "scale": [[1, 1], [1.15, 1.15]], "rotation": [-6, 6], "alpha": [1, 1],
//      "position": [[0, 0], [0, -12]]}]}
// Scale, rotation (degrees) and alpha are absolute values; position is an offset from where
// the object stood when the animator woke (reference pixels in the UI, units in the world).
// A state without a track leaves that value alone.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

enum class Ease { Linear, In, Out, InOut, Back };

float applyEase(Ease e, float t);

struct AnimState {
  std::string name;
  float duration = 0.5f;  // seconds of game clock per run (one way for pingPong)
  bool loop = false;
  bool pingPong = false;  // loops back and forth
  Ease ease = Ease::InOut;
  std::optional<std::pair<Vec2, Vec2>> scale;
  std::optional<std::pair<Vec2, Vec2>> position;
  std::optional<std::pair<float, float>> rotation;
  std::optional<std::pair<float, float>> alpha;
};

class Animator : public Component {
 public:
  std::vector<AnimState> states;
  std::string defaultState;  // played whenever the animator is switched on
  float speed = 1;
  // Runs in real time, so it keeps moving while the game is paused (the pause panel's own
  // motion); otherwise it follows the game clock and stands still with it.
  bool unscaledTime = false;

  // Starts `state` from its beginning unless it is the state playing now. False for a name
  // the animator does not know.
  bool play(const std::string& state);
  void stop();
  const std::string& currentState() const { return current_; }
  bool isPlaying(const std::string& state) const { return current_ == state; }
  // Seconds since the current state started.
  float stateTime() const { return time_; }
  // Whether a non-looping state has reached its end.
  bool finished() const;
  void addState(AnimState s) { states.push_back(std::move(s)); }

  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  const AnimState* find(const std::string& name) const;
  void apply();
  std::string current_;
  float time_ = 0;
  Vec3 basePosition_;
  bool baseKnown_ = false;
  std::set<std::string> warned_;
};

}  // namespace ink
