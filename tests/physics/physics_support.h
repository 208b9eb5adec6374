// Scenes built in code for the physics tests: balls, grounds, strokes, and a recorder of notices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace ink::physics_test {

// Writes down every notice its object receives: "trigger-enter Ball", "collision-exit Ground".
struct Recorder : Component {
  std::vector<std::string> events;
  std::vector<Collision> last;
  void note(const char* what, const Collision& c) {
    last.push_back(c);
    events.push_back(std::string(what) + " " + (c.gameObject ? c.gameObject->name : "<gone>") +
                     " " + c.tag);
  }
  void onCollisionEnter(const Collision& c) override { note("collision-enter", c); }
  void onCollisionExit(const Collision& c) override { note("collision-exit", c); }
  void onTriggerEnter(const Collision& c) override { note("trigger-enter", c); }
  void onTriggerExit(const Collision& c) override { note("trigger-exit", c); }
  size_t count(const std::string& prefix) const {
    size_t n = 0;
    for (auto& e : events)
      if (e.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

inline GameObject* ball(Scene& s, const std::string& name, Vec2 at, float radius,
                        BodyType type = BodyType::Dynamic) {
  GameObject* o = s.createObject(name);
  o->transform().setPosition(at);
  auto* rb = o->addComponent<Rigidbody2D>();
  rb->setBodyType(type);
  o->addComponent<CircleCollider2D>()->setRadius(radius);
  return o;
}

// A static box without a rigid body: its collider sits on a static body of its own.
inline GameObject* groundBox(Scene& s, const std::string& name, Vec2 center, Vec2 size) {
  GameObject* o = s.createObject(name);
  o->transform().setPosition(center);
  o->addComponent<BoxCollider2D>()->setSize(size);
  return o;
}

// A stroke as the drawing code makes one: an object at the origin whose edge collider holds
// world points, with a rigid body.
inline GameObject* stroke(Scene& s, const std::string& name, const std::vector<Vec2>& points,
                          float radius, float mass = 0) {
  GameObject* o = s.createObject(name);
  auto* rb = o->addComponent<Rigidbody2D>();
  auto* e = o->addComponent<EdgeCollider2D>();
  e->setEdgeRadius(radius);
  e->setPoints(points);
  if (mass > 0) rb->setMass(mass);
  return o;
}

inline std::vector<Vec2> line(Vec2 a, Vec2 b, int n) {
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i) out.push_back(a + (b - a) * (float(i) / float(n - 1)));
  return out;
}

inline Vec2 worldPoint(GameObject* o, Vec2 local) { return o->transform().transformPoint(local); }

inline float lowestY(GameObject* strokeObject) {
  float y = 1e9f;
  for (Vec2 p : strokeObject->getComponent<EdgeCollider2D>()->points())
    y = std::min(y, worldPoint(strokeObject, p).y);
  return y;
}

// An engine whose resources are an empty folder: the game's own physics settings (layers that
// ignore each other) stay out of these tests.
inline Engine::Config isolated() {
  struct EmptyDir {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("inkfall-physics-" + std::to_string(::getpid()));
    EmptyDir() { std::filesystem::create_directories(path); }
    ~EmptyDir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const EmptyDir empty;
  Engine::Config c;
  c.resourceDir = empty.path;
  return c;
}

class PhysicsTest : public ::testing::Test {
 public:
  PhysicsTest() { Log::setEcho(std::getenv("INKFALL_TEST_LOG") != nullptr); }
  Engine e{isolated()};
  Scene& scene() { return e.scene(); }
  PhysicsWorld& world() { return e.scene().system<PhysicsWorld>(); }
};

}  // namespace ink::physics_test
