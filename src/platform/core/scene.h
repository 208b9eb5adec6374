// A scene: the objects of one screen of the game, with its own physics world and timed steps.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/timers.h"

namespace ink {

class Engine;

// Per-scene machinery (the physics world, the renderer's draw lists) that the engine drives.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // One fixed step of `dt` seconds (physics), called up to four times a frame.
  virtual void fixedStep(float dt) {}
  // After the per-frame steps, before timed steps (e.g. syncing moved transforms).
  virtual void lateUpdate() {}
  // Order among systems: lower runs first.
  virtual int order() const { return 0; }
};

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }

  // Makes an empty object (as the last child of `parent`, or a root). Its components wake as
  // they are added.
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Takes a tree built detached (a template instance), wakes its components and enables them.
  GameObject* adopt(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);
  // Takes several trees as roots (a scene file's objects): all are attached before any of
  // them wakes, so wake steps can find every object of the scene.
  void adopt(std::vector<std::unique_ptr<GameObject>> trees);

  // Lookups see active objects only, in tree order, including the scene of surviving objects.
  // `find` accepts a name or a path "Root/Child".
  GameObject* find(const std::string& nameOrPath) const;
  std::vector<GameObject*> findWithTag(const std::string& tag) const;
  GameObject* findWithTagFirst(const std::string& tag) const;
  template <class T>
  std::vector<T*> findComponents() const {
    std::vector<T*> out;
    for (const Scene* s : searchOrder())
      for (auto& r : s->roots_) r->getComponentsInChildren<T>(out, false);
    return out;
  }
  template <class T>
  T* findComponent() const {
    for (const Scene* s : searchOrder())
      for (auto& r : s->roots_)
        if (auto* t = r->getComponentInChildren<T>(false)) return t;
    return nullptr;
  }
  // The T on the active object found by `find(nameOrPath)`; null when there is no such object
  // or it carries no T.
  template <class T>
  T* findComponent(const std::string& nameOrPath) const {
    GameObject* o = find(nameOrPath);
    return o ? o->getComponent<T>() : nullptr;
  }

  // Destruction is marked now and carried out at the end of the frame.
  void destroy(GameObject* object);
  void destroy(Component* component);

  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

  template <class S>
  S& system() {
    auto key = std::type_index(typeid(S));
    auto it = systems_.find(key);
    if (it == systems_.end()) {
      auto sys = std::make_unique<S>(*this);
      S* raw = sys.get();
      systems_.emplace(key, std::move(sys));
      rebuildSystemOrder();
      return *raw;
    }
    return static_cast<S&>(*it->second);
  }
  template <class S>
  S* findSystem() const {
    auto it = systems_.find(std::type_index(typeid(S)));
    return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
  }
  const std::vector<SceneSystem*>& systems() const { return systemOrder_; }

  Timers& timers() { return timers_; }

  // Every component ever registered with this scene and still alive, in creation order.
  const std::vector<Component*>& components() const { return components_; }

  // Called by the engine.
  void registerComponent(Component* c);
  void startPending(uint64_t frame);
  void updateComponents();
  void flushDestroyed();
  void destroyAll();
  // Moves a root object of this scene into `other` (surviving objects).
  void moveRootTo(GameObject* root, Scene& other);
  bool hasPendingDestroy() const { return !pendingDestroyObjects_.empty(); }

 private:
  std::vector<const Scene*> searchOrder() const;
  GameObject* attach(std::unique_ptr<GameObject> tree, GameObject* parent);
  void wake(GameObject* tree);
  void rebuildSystemOrder();
  void detachComponent(Component* c);
  void destroyTree(GameObject& object);

  Engine& engine_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> pendingDestroyObjects_;
  std::vector<Component*> pendingDestroyComponents_;
  bool componentsDirty_ = false;
  std::map<std::type_index, std::unique_ptr<SceneSystem>> systems_;
  std::vector<SceneSystem*> systemOrder_;
  Timers timers_;
  bool tearingDown_ = false;
};

}  // namespace ink
