// Scene objects: GameObject (a named node with a transform, children and components) and
// Component (a behaviour with wake, start, per-frame and notice steps).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"

namespace ink {

class Component;
class Engine;
class GameObject;
class Scene;
class Collider2D;
class Gui;
class TypeInfo;

// Position, rotation about z (degrees, counter-clockwise) and scale of an object relative to
// its parent. World values are composed through the parents on demand.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    ++version_;
  }
  void setLocalRotation(float degrees) {
    localRotation_ = degrees;
    ++version_;
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    ++version_;
  }

  Vec3 position() const;   // world
  float rotation() const;  // world, degrees
  Vec2 lossyScale() const;
  void setPosition(Vec3 world);
  void setPosition(Vec2 world) { setPosition(Vec3(world, position().z)); }
  void setRotation(float worldDegrees);
  void setPose(Vec2 worldPosition, float worldDegrees);

  Vec2 transformPoint(Vec2 local) const;         // local → world
  Vec2 inverseTransformPoint(Vec2 world) const;  // world → local

  Transform* parent() const;
  GameObject& gameObject() const { return owner_; }
  // Grows whenever this transform or one of its parents is moved by a setter; the physics
  // layer compares it to notice objects moved by game code.
  uint64_t hierarchyVersion() const;

 private:
  GameObject& owner_;
  Vec3 localPosition_;
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
};

// What a contact or trigger notice tells about the other party. Valid for the call only.
struct Collision {
  Collider2D* collider = nullptr;    // the other collider
  GameObject* gameObject = nullptr;  // its object
  std::string tag;                   // its object's tag
  Collider2D* ownCollider = nullptr;
  Vec2 point;  // a contact point (world), for contacts
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  bool destroyed() const { return destroyed_; }

  // Registered type (for named operations and data files); null for unregistered types.
  const TypeInfo* typeInfo() const;
  std::string typeName() const;

  // --- Steps the engine calls (override what you need) ---
  virtual void awake() {}   // once, when the object is made (after its fields are set)
  virtual void start() {}   // once, in the frame after creation, before the first update
  virtual void update() {}  // every frame while enabled on an active object
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}
  virtual void onTriggerEnter(const Collision&) {}
  virtual void onTriggerExit(const Collision&) {}
  virtual void onGUI(Gui&) {}                      // immediate-mode pass, after the UI is drawn
  virtual void onLayerChanged() {}                 // the object moved to another layer
  virtual bool wantsGUI() const { return false; }  // opt in to onGUI

  // --- Timed steps on the game clock, owned by this component ---
  // Runs `fn` in the first frame whose game clock is at least now + seconds, during the timed
  // step phase, and never in the frame that scheduled it. Dropped when this component is
  // destroyed, its object is destroyed or deactivated, or its scene unloads.
  uint64_t after(double seconds, std::function<void()> fn);
  // Calls the registered operation `name` of this component after `seconds`.
  uint64_t invoke(const std::string& operation, double seconds);
  void cancelTimer(uint64_t id);
  void cancelTimers();
  // Runs a registered operation now; false when this type has no such operation.
  bool callOperation(const std::string& operation);

  std::weak_ptr<LifeToken> lifeToken() const { return life_; }

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  GameObject* object_ = nullptr;
  std::shared_ptr<LifeToken> life_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool enableNotified_ = false;  // onEnable sent and not yet matched by onDisable
  uint64_t createdFrame_ = 0;
  mutable const TypeInfo* typeInfo_ = nullptr;
};

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";

  int layer() const { return layer_; }
  void setLayer(int layer);  // 0–31

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t index) const;  // nullptr when out of range
  // Child by name, or by a path of names "Panel/Stars/Star1"; inactive children included.
  GameObject* findChild(const std::string& pathOrName) const;
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // The top of this object's tree (itself when it has no parent).
  GameObject& root();

  Scene* scene() const { return scene_; }
  bool destroyed() const { return destroyed_; }

  template <class T, class... Args>
  T* addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    addComponent(std::move(c));
    return raw;
  }
  Component* addComponent(std::unique_ptr<Component> component);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // This object and its descendants, depth first; includes inactive ones when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }
  Component* getComponent(const std::string& typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Makes `child` (built detached) the last child of this object.
  GameObject* addChild(std::unique_ptr<GameObject> child);

  std::weak_ptr<LifeToken> lifeToken() const { return life_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  void refreshActive(bool parentActive);
  void attachToScene(Scene* scene);
  void forEach(const std::function<void(GameObject&)>& fn);

  Transform transform_{*this};
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace ink
