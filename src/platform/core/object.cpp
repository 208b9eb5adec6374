/*
 * Implements the object tree: transforms, component enabling, timed steps and lookup by name or
 * type. World poses are worked out on each call by recursion up the parents, with no cache, while
 * changes of active state travel down through refreshActive. Objects own their children and
 * components, which point back with bare pointers. Entries marked destroyed_ can still sit in
 * these lists, so lookups and notices skip them. setEnabled and refreshActive share
 * enableNotified_ to keep onEnable and onDisable paired.
 */
#include "platform/core/object.h"

#include <cassert>
#include <typeinfo>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"

namespace ink {

// ---------------------------------------------------------------- Transform

namespace {
constexpr float kDegToRad = kPi / 180.f;
}

Transform* Transform::parent() const {
  return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

// Only x and y pass through the parent's scale and rotation; z is a plain sum up the chain.
Vec3 Transform::position() const {
  const Transform* p = parent();
  if (!p) return localPosition_;
  Vec2 w = p->transformPoint(localPosition_.xy());
  return {w.x, w.y, p->position().z + localPosition_.z};
}

// Angles add without wrapping: 270 under a parent at 180 gives 450.
float Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() + localRotation_ : localRotation_;
}

// Multiplies scales and ignores rotation, so it is inexact for a turned child of an unevenly
// scaled parent. With parent scale (2, 1) and a child of scale (1, 1) turned by 90 degrees, it
// reports (2, 1), although the child's own y axis is the one stretched.
Vec2 Transform::lossyScale() const {
  const Transform* p = parent();
  Vec2 s{localScale_.x, localScale_.y};
  if (!p) return s;
  Vec2 ps = p->lossyScale();
  return {s.x * ps.x, s.y * ps.y};
}

void Transform::setPosition(Vec3 world) {
  const Transform* p = parent();
  if (!p) {
    setLocalPosition(world);
    return;
  }
  Vec2 l = p->inverseTransformPoint(world.xy());
  setLocalPosition({l.x, l.y, world.z - p->position().z});
}

void Transform::setRotation(float worldDegrees) {
  const Transform* p = parent();
  setLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

void Transform::setPose(Vec2 worldPosition, float worldDegrees) {
  setPosition(Vec3(worldPosition, position().z));
  setRotation(worldDegrees);
}

// The order is scale, rotate, translate, then the same in the parent. With scale 2, rotation 90
// and position (5, 0), local (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
Vec2 Transform::transformPoint(Vec2 local) const {
  Vec2 p{local.x * localScale_.x, local.y * localScale_.y};
  p = rotate(p, localRotation_ * kDegToRad) + localPosition_.xy();
  const Transform* par = parent();
  return par ? par->transformPoint(p) : p;
}

// Undoes transformPoint in reverse, outermost parent first. An axis with zero scale has no inverse
// and yields 0 instead of a division by zero, so setPosition under such a parent cannot reach
// other values on that axis.
Vec2 Transform::inverseTransformPoint(Vec2 world) const {
  const Transform* par = parent();
  Vec2 p = par ? par->inverseTransformPoint(world) : world;
  p = rotate(p - localPosition_.xy(), -localRotation_ * kDegToRad);
  return {localScale_.x != 0 ? p.x / localScale_.x : 0,
          localScale_.y != 0 ? p.y / localScale_.y : 0};
}

// Each local setter adds one, even when it stores the same value, so any setter call along the
// chain raises the sum.
uint64_t Transform::hierarchyVersion() const {
  const Transform* p = parent();
  return version_ + (p ? p->hierarchyVersion() : 0);
}

// ---------------------------------------------------------------- Component

Component::Component() : life_(std::make_shared<LifeToken>()) {}
Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
Scene& Component::scene() const { return *object_->scene(); }
Engine& Component::engine() const { return object_->scene()->engine(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

// Before the component has woken, only the flag is stored. Afterwards a notice goes out only when
// the live state differs from the last one sent. enableNotified_ changes before the callback, so a
// nested setEnabled(false) inside onEnable still gets its onDisable.
void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !object_->scene() || !awoken_ || destroyed_) return;
  bool live = enabled && object_->activeInHierarchy();
  if (live && !enableNotified_) {
    enableNotified_ = true;
    onEnable();
  } else if (!live && enableNotified_) {
    enableNotified_ = false;
    onDisable();
  }
}

// typeid(*this) names the most derived type. Only a successful lookup is cached; a null result is
// looked up again on the next call.
const TypeInfo* Component::typeInfo() const {
  if (!typeInfo_) typeInfo_ = Registry::global().find(std::type_index(typeid(*this)));
  return typeInfo_;
}

std::string Component::typeName() const {
  const TypeInfo* info = typeInfo();
  return info ? info->name : typeid(*this).name();
}

// The due time is absolute on the game clock: at clock 12.0, a delay of 0.5 gives 12.5. The assert
// is gone in NDEBUG builds, so callers must make sure the component is in a scene.
uint64_t Component::after(double seconds, std::function<void()> fn) {
  assert(object_ && object_->scene() && "timed steps need a component in a scene");
  Scene& s = *object_->scene();
  const Time& t = s.engine().time();
  return s.timers().schedule(this, t.clock + seconds, t.frame, std::move(fn));
}

// The operation is looked up when the timer fires, so a wrong name shows only then, as a warning.
// Capturing this relies on the timer being dropped along with its component.
uint64_t Component::invoke(const std::string& operation, double seconds) {
  return after(seconds, [this, operation] {
    if (!callOperation(operation))
      ink::Log::warning("no operation \"" + operation + "\" on " + typeName());
  });
}

void Component::cancelTimer(uint64_t id) {
  if (object_ && object_->scene()) object_->scene()->timers().cancel(id);
}

void Component::cancelTimers() {
  if (object_ && object_->scene()) object_->scene()->timers().cancelOwnedBy(this);
}

bool Component::callOperation(const std::string& operation) {
  const TypeInfo* info = typeInfo();
  if (!info) return false;
  auto* op = info->findOperation(operation);
  if (!op) return false;
  (*op)(*this);
  return true;
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)), life_(std::make_shared<LifeToken>()) {}

// Implicit member destruction runs in reverse order of declaration, life_ first and children_
// last, hence the explicit clears.
GameObject::~GameObject() {
  // Children first, then own components, so that handles die leaf first.
  children_.clear();
  components_.clear();
}

// Children keep their own layers. layer_ is set before the notices, so callbacks read the new
// value.
void GameObject::setLayer(int layer) {
  assert(layer >= 0 && layer < 32);
  if (layer == layer_) return;
  layer_ = layer;
  for (auto& c : components_)
    if (!c->destroyed_) c->onLayerChanged();
}

GameObject& GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

GameObject* GameObject::child(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

// Takes one path part per pass: in "Panel/Stars" the slash at 5 gives "Panel", start becomes 6,
// and "Stars" ends the loop. The first live sibling with the name wins, with no return to a later
// namesake if the rest of the path fails.
GameObject* GameObject::findChild(const std::string& path) const {
  const GameObject* at = this;
  size_t start = 0;
  while (at && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const GameObject* next = nullptr;
    for (auto& c : at->children_)
      if (!c->destroyed_ && c->name == part) {
        next = c.get();
        break;
      }
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<GameObject*>(at);
}

Component* GameObject::getComponent(const std::string& typeName) const {
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    const TypeInfo* info = c->typeInfo();
    if (info && info->isA(typeName)) return c.get();
  }
  return nullptr;
}

// object_ and the ownership must be in place before registerComponent, because waking code may
// already use gameObject().
Component* GameObject::addComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  components_.push_back(std::move(component));
  // On a live object the component wakes at once; on a detached tree it wakes on adoption.
  if (scene_) scene_->registerComponent(raw);
  return raw;
}

// A detached child has no scene_, so refreshActive settles the active flags of its subtree here
// without sending notices.
GameObject* GameObject::addChild(std::unique_ptr<GameObject> child) {
  GameObject* raw = child.get();
  raw->parent_ = this;
  children_.push_back(std::move(child));
  raw->refreshActive(activeInHierarchy_);
  return raw;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Each object combines its parent's state with its own activeSelf_, so reactivating a panel leaves
// a child that was switched off itself inactive. An object's own components are notified before
// those of its children.
void GameObject::refreshActive(bool parentActive) {
  bool now = parentActive && activeSelf_;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed && scene_) {
    for (auto& c : components_) {
      if (c->destroyed_ || !c->awoken_) continue;
      if (now && c->enabled_ && !c->enableNotified_) {
        c->enableNotified_ = true;
        c->onEnable();
      } else if (!now && c->enableNotified_) {
        c->enableNotified_ = false;
        c->onDisable();
      }
      // Timed steps stop with their object, as a hidden panel's countdown would.
      if (!now) c->cancelTimers();
    }
  }
  for (auto& ch : children_) ch->refreshActive(now);
}

void GameObject::attachToScene(Scene* scene) {
  scene_ = scene;
  for (auto& ch : children_) ch->attachToScene(scene);
}

// Indexing with a fresh size() each time lets fn append children during the walk; those are
// visited too.
void GameObject::forEach(const std::function<void(GameObject&)>& fn) {
  fn(*this);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->forEach(fn);
}

}  // namespace ink
