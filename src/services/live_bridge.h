// Where an engine keeps its live bridge of type B (the services bridge, the ad bridge): a
// per-engine service, so that two engines in one process (tests) never see each other's bridge.
// The bridge sets itself when it wakes and clears itself when it goes; the engine drops its
// scenes before its services, so the pointer never outlives the bridge.
#pragma once

#include <memory>

#include "platform/core/engine.h"

namespace inkfall {

template <class B>
class LiveBridge : public ink::EngineService {
 public:
  // The engine's live bridge, or null.
  static B* of(ink::Engine& engine) {
    auto* live = engine.service<LiveBridge>();
    return live ? live->bridge_ : nullptr;
  }
  static void set(ink::Engine& engine, B* bridge) {
    auto* live = engine.service<LiveBridge>();
    if (!live) live = &engine.setService(std::make_unique<LiveBridge>());
    live->bridge_ = bridge;
  }
  // Clears the engine's bridge if it is still `bridge`.
  static void clear(ink::Engine& engine, B* bridge) {
    if (auto* live = engine.service<LiveBridge>(); live && live->bridge_ == bridge)
      live->bridge_ = nullptr;
  }

 private:
  B* bridge_ = nullptr;
};

}  // namespace inkfall
