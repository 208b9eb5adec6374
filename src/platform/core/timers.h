// Timed steps: small jobs on the game clock, each owned by a component.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/handle.h"

namespace ink {

class Component;

class Timers {
 public:
  // `owner` may be null for engine-owned jobs. Returns an id for cancel().
  uint64_t schedule(Component* owner, double due, uint64_t frame, std::function<void()> fn);
  void cancel(uint64_t id);
  void cancelOwnedBy(const Component* owner);
  // Runs, in order of due time then scheduling order, every job due at `clock` that was
  // scheduled in an earlier frame than `frame`. Jobs scheduled while running wait.
  void runDue(double clock, uint64_t frame);
  void clear();
  // Hands the jobs of these owners to another scheduler (objects that survive a scene load).
  void moveOwnedTo(const std::vector<Component*>& owners, Timers& other);
  size_t size() const { return jobs_.size(); }

  // A step due at time t runs in the first frame whose clock is at least t − kEpsilon, so
  // that 0.1 s at 60 fps is 6 frames, not 7 because of rounding.
  static constexpr double kEpsilon = 1e-7;

 private:
  struct Job {
    uint64_t id;
    double due;
    uint64_t frame;  // scheduled in
    const Component* owner;
    std::weak_ptr<LifeToken> ownerLife;
    bool hasOwner;
    std::function<void()> fn;
  };
  std::vector<Job> jobs_;
  uint64_t nextId_ = 1;
};

}  // namespace ink
