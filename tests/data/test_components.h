// Small components the template tests build; registered in test_components.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/core/binding.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink::testing {

// What the components saw, in order ("awake marker 1", "start marker 1", ...).
std::vector<std::string>& events();

class TestMarker : public Component {
 public:
  int id = 0;
  void awake() override;
  void start() override;
};

class TestCounter : public Component {
 public:
  int pings = 0;
  void Ping() { ++pings; }
};

// One field of every kind a data file can set.
class TestProbe : public Component {
 public:
  int count = 0;
  float speed = 0;
  std::string label;
  std::vector<int> values;
  Vec2 offset;
  Vec3 anchor;
  Color tint;
  Handle<GameObject> target;
  std::vector<Handle<GameObject>> targets;
  Handle<TestMarker> marker;
  Prefab prefab;
  OperationBinding onPress;
  std::vector<OperationBinding> onRelease;

  // Set through a setter: the setter must see the resolved reference.
  void setWatched(Handle<TestMarker> m);
  Handle<TestMarker> watched;
  std::string watchedSeenBySetter;

  // The order custom fields were applied in.
  std::vector<std::string> trace;

  // What the wake step saw.
  std::string targetAtAwake;
  int markerIdAtAwake = -1;
  bool awoke = false;
  void awake() override;
};

// An unregistered base whose members a registered type declares as its own.
class TestBaseCounter : public Component {
 public:
  int step = 1;
  int total = 0;
  void setStepTwice(int s) { step = 2 * s; }
  void Add() { total += step; }
};
class TestDerivedCounter : public TestBaseCounter {};

class TestHud : public Component {
 public:
  int star1 = 0;
  int star2 = 0;
  int star3 = 0;
  Handle<TestProbe> drawer;
  Handle<GameObject> goal;
};

}  // namespace ink::testing
