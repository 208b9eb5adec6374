/*
 * Owns the scene's object trees and carries their components from waking to destruction. New trees
 * are linked in by attach() and then woken, which puts their components on components_ and
 * pendingStart_; startPending() starts them in a later frame and updateComponents() runs the
 * started ones. destroy() only marks and queues, while flushDestroyed() sends the notices and
 * frees the memory. Ownership sits in roots_ and in the objects' own lists, so the component lists
 * here hold raw pointers that must be swept before an owner lets go. Lookups walk the trees, first
 * here and then in the persistent scene.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace ink {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  // Objects go before the systems (the physics world) that their components live in.
  destroyAll();
  // This list holds raw pointers into systems_, so it is emptied before the owners go.
  systemOrder_.clear();
  systems_.clear();
}

GameObject* Scene::createObject(const std::string& name, GameObject* parent) {
  return adopt(std::make_unique<GameObject>(name), parent);
}

// Linking comes before waking, so wake steps already see the object's parent, scene and activity
// in place.
GameObject* Scene::adopt(std::unique_ptr<GameObject> tree, GameObject* parent) {
  GameObject* raw = attach(std::move(tree), parent);
  wake(raw);
  return raw;
}

void Scene::adopt(std::vector<std::unique_ptr<GameObject>> trees) {
  std::vector<GameObject*> raws;
  for (auto& t : trees) raws.push_back(attach(std::move(t), nullptr));
  for (GameObject* raw : raws) wake(raw);
}

GameObject* Scene::attach(std::unique_ptr<GameObject> tree, GameObject* parent) {
  // The tree must be detached: non-null and in no scene yet. The check vanishes in builds that
  // define NDEBUG.
  assert(tree && !tree->scene_);
  GameObject* raw = tree.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(tree));
  } else {
    raw->parent_ = nullptr;
    roots_.push_back(std::move(tree));
  }
  raw->attachToScene(this);
  // Work out activity without sending notices: nothing here has woken yet.
  raw->activeInHierarchy_ = !raw->activeInHierarchy_;  // force refresh to compute children
  {
    // A root counts as having an active parent, so its own activeSelf_ decides alone.
    bool parentActive = parent ? parent->activeInHierarchy_ : true;
    // An object is active only if it and all its ancestors are. With an inactive parent, a child
    // whose activeSelf_ is true still settles to false, and so does everything below it. A
    // std::function is used because the lambda has to call itself by name.
    std::function<void(GameObject&, bool)> settle = [&](GameObject& o, bool pa) {
      o.activeInHierarchy_ = pa && o.activeSelf_;
      for (auto& ch : o.children_) settle(*ch, o.activeInHierarchy_);
    };
    settle(*raw, parentActive);
  }
  return raw;
}

void Scene::wake(GameObject* raw) {
  // Collect first: waking may add objects and components.
  std::vector<Component*> fresh;
  raw->forEach([&](GameObject& o) {
    for (auto& c : o.components_) fresh.push_back(c.get());
  });
  for (Component* c : fresh) registerComponent(c);
}

void Scene::registerComponent(Component* c) {
  // An earlier component's wake step may have moved the object to the surviving scene.
  if (c->object_->scene_ && c->object_->scene_ != this) {
    c->object_->scene_->registerComponent(c);
    return;
  }
  // startPending() compares this stamp with its own frame, which puts start() in a later frame
  // than the registration.
  c->createdFrame_ = engine_.time().frame;
  // Listed before awake() runs: if that step moves the tree to another scene, moveRootTo() finds
  // this component here and takes it along.
  components_.push_back(c);
  pendingStart_.push_back(c);
  GameObject& o = *c->object_;
  if (o.activeInHierarchy_ && !c->awoken_) {
    // Set before the call, so that startPending() does not wake the component a second time.
    c->awoken_ = true;
    c->awake();
    // Everything is tested again because awake() may have disabled or destroyed the component, or
    // hidden its object. The enableNotified_ flag keeps onEnable() from being sent twice in a row.
    if (c->enabled_ && !c->destroyed_ && o.activeInHierarchy_ && !c->enableNotified_) {
      c->enableNotified_ = true;
      c->onEnable();
    }
  }
}

// Rebuilds the waiting list on each call: components that start or are destroyed drop out, and the
// rest are kept for the next call. A component on an object that stays hidden waits here unwoken
// for as long as that lasts.
void Scene::startPending(uint64_t frame) {
  // Components of objects first shown later wake now, then start in the next frame.
  size_t n = pendingStart_.size();
  std::vector<Component*> keep;
  // Walks by index up to the old size, since wake and start steps may append to the list and
  // reallocate it.
  for (size_t i = 0; i < n; ++i) {
    Component* c = pendingStart_[i];
    if (c->destroyed_) continue;
    if (!c->awoken_ && c->object_->activeInHierarchy_) {
      c->awoken_ = true;
      c->createdFrame_ = frame;
      c->awake();
      if (c->enabled_ && !c->destroyed_ && c->object_->activeInHierarchy_ && !c->enableNotified_) {
        c->enableNotified_ = true;
        c->onEnable();
      }
    }
    // Created and woken in frame 10, a component fails 10 < 10 and is kept, then passes 10 < 11
    // and starts in frame 11. One first shown in frame 20 is restamped to 20 above and starts in
    // frame 21. A disabled one stays in the list until it is enabled.
    if (c->awoken_ && c->createdFrame_ < frame && c->isActiveAndEnabled()) {
      c->started_ = true;
      c->start();
    } else {
      keep.push_back(c);
    }
  }
  // Components made by start steps were appended after `n`.
  for (size_t i = n; i < pendingStart_.size(); ++i) keep.push_back(pendingStart_[i]);
  pendingStart_.swap(keep);
}

void Scene::updateComponents() {
  // The count is taken up front, so components registered by an update step are not visited in
  // this pass.
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c->started_ && !c->destroyed_ && c->enabled_ && c->object_->activeInHierarchy_) c->update();
  }
}

// Ignores null, objects already marked and objects of another scene. Only the object itself is
// marked here; its descendants are marked by destroyTree() during the flush, so a child can still
// be queued separately until then.
void Scene::destroy(GameObject* object) {
  if (!object || object->destroyed_ || object->scene_ != this) return;
  object->destroyed_ = true;
  pendingDestroyObjects_.push_back(object);
}

void Scene::destroy(Component* component) {
  if (!component || component->destroyed_) return;
  pendingDestroyComponents_.push_back(component);
  component->destroyed_ = true;
}

// Notices mirror what the component was told before: onDisable() only after an onEnable(),
// onDestroy() only after an awake(). A component that never woke goes silently. Timers are
// cancelled after the notices, so one that a notice sets for this owner is cancelled too.
void Scene::detachComponent(Component* c) {
  if (c->enableNotified_) {
    c->enableNotified_ = false;
    c->onDisable();
  }
  if (c->awoken_) c->onDestroy();
  timers_.cancelOwnedBy(c);
  c->destroyed_ = true;
}

// Sends the notices depth first, children before the object's own components. Nothing is freed
// here; the caller drops the owning pointers afterwards.
void Scene::destroyTree(GameObject& object) {
  object.destroyed_ = true;
  for (auto& ch : object.children_) destroyTree(*ch);
  for (auto& c : object.components_) {
    bool wasMarked = c->destroyed_;
    c->destroyed_ = false;  // let the notices run on a component marked on its own
    if (!wasMarked || true) detachComponent(c.get());
  }
}

void Scene::flushDestroyed() {
  if (pendingDestroyObjects_.empty() && pendingDestroyComponents_.empty()) return;
  // Notices may destroy more: loop until quiet.
  while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
    // The queues are taken into locals so that notices can add to the members while these are
    // walked; additions are handled by the next round. The clear() calls give the moved-from
    // vectors a known empty state.
    auto objects = std::move(pendingDestroyObjects_);
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyObjects_.clear();
    pendingDestroyComponents_.clear();

    for (Component* c : comps) {
      if (c->object_->destroyed_) continue;  // goes with its object below
      c->destroyed_ = false;
      detachComponent(c);
    }
    for (GameObject* o : objects) destroyTree(*o);

    // The raw lists are swept before any owner is released, because the test reads destroyed_ from
    // the component itself.
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](Component* c) { return c->destroyed_; }),
                      components_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                       [](Component* c) { return c->destroyed_; }),
                        pendingStart_.end());

    for (Component* c : comps) {
      if (c->object_->destroyed_) continue;
      auto& list = c->object_->components_;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                 list.end());
    }
    for (GameObject* o : objects) {
      // An ancestor destroyed in the same pass frees this one with it.
      bool ancestorGoing = false;
      for (GameObject* p = o->parent_; p; p = p->parent_)
        if (p->destroyed_) ancestorGoing = true;
      if (ancestorGoing) continue;
      // Erasing the owning pointer frees the object together with its whole subtree.
      auto& list = o->parent_ ? o->parent_->children_ : roots_;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [o](const std::unique_ptr<GameObject>& p) { return p.get() == o; }),
                 list.end());
    }
  }
}

void Scene::destroyAll() {
  // Stops a notice that calls back into destroyAll() from tearing down the same trees again.
  if (tearingDown_) return;
  tearingDown_ = true;
  // All trees get their notices while every root is still allocated; roots_ is released last,
  // after the lists that point into it.
  for (auto& r : roots_) destroyTree(*r);
  timers_.clear();
  components_.clear();
  pendingStart_.clear();
  pendingDestroyObjects_.clear();
  pendingDestroyComponents_.clear();
  roots_.clear();
  tearingDown_ = false;
}

void Scene::moveRootTo(GameObject* root, Scene& other) {
  assert(root && !root->parent_ && root->scene_ == this);
  auto it = std::find_if(roots_.begin(), roots_.end(),
                         [root](const std::unique_ptr<GameObject>& p) { return p.get() == root; });
  if (it == roots_.end()) return;
  // Holds the tree alive between leaving this scene's roots and joining the other's.
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots_.erase(it);
  // Only components already registered here move; the rest of a tree that is still waking
  // register with the object's new scene as they come to it.
  std::vector<Component*> moved;
  root->forEach([&](GameObject& o) {
    for (auto& c : o.components_)
      if (std::find(components_.begin(), components_.end(), c.get()) != components_.end())
        moved.push_back(c.get());
  });
  auto isMoved = [&](Component* c) {
    return std::find(moved.begin(), moved.end(), c) != moved.end();
  };
  components_.erase(std::remove_if(components_.begin(), components_.end(), isMoved),
                    components_.end());
  // Gathered by walking pendingStart_, so the moved components keep their relative starting order.
  std::vector<Component*> movedPending;
  for (Component* c : pendingStart_)
    if (isMoved(c)) movedPending.push_back(c);
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), isMoved),
                      pendingStart_.end());
  // Timed steps move along with their owners.
  timers_.moveOwnedTo(moved, other.timers_);

  // The objects point at the new scene from here on, so a component not yet registered is passed
  // on by registerComponent().
  root->attachToScene(&other);
  other.roots_.push_back(std::move(owned));
  for (Component* c : moved) other.components_.push_back(c);
  for (Component* c : movedPending) other.pendingStart_.push_back(c);
}

std::vector<const Scene*> Scene::searchOrder() const {
  std::vector<const Scene*> order{this};
  const Scene* p = &engine_.persistentScene();
  if (p != this) order.push_back(p);
  return order;
}

namespace {
// Depth first, the object before its children. An inactive object hides its whole subtree from the
// search.
GameObject* findByName(GameObject& o, const std::string& name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name == name) return &o;
  for (auto& ch : o.children())
    if (auto* f = findByName(*ch, name)) return f;
  return nullptr;
}
void findByTag(GameObject& o, const std::string& tag, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy()) return;
  if (o.tag == tag) out.push_back(&o);
  for (auto& ch : o.children()) findByTag(*ch, tag, out);
}
}  // namespace

GameObject* Scene::find(const std::string& nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  for (const Scene* s : searchOrder()) {
    if (slash == std::string::npos) {
      for (auto& r : s->roots_)
        if (auto* f = findByName(*r, nameOrPath)) return f;
    } else {
      // For "Root/Arm/Hand" the root name is "Root" and findChild() receives "Arm/Hand". When a
      // root of that name has no active match, the search goes on to later roots of the same name.
      std::string first = nameOrPath.substr(0, slash);
      for (auto& r : s->roots_) {
        if (r->name != first || !r->activeInHierarchy()) continue;
        GameObject* f = r->findChild(nameOrPath.substr(slash + 1));
        if (f && f->activeInHierarchy()) return f;
      }
    }
  }
  return nullptr;
}

std::vector<GameObject*> Scene::findWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (const Scene* s : searchOrder())
    for (auto& r : s->roots_) findByTag(*r, tag, out);
  return out;
}

GameObject* Scene::findWithTagFirst(const std::string& tag) const {
  auto all = findWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

void Scene::rebuildSystemOrder() {
  systemOrder_.clear();
  for (auto& [k, s] : systems_) systemOrder_.push_back(s.get());
  // Being stable, the sort leaves systems of equal order() in the key order of the systems_ map,
  // which is not the order they were created in.
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](SceneSystem* a, SceneSystem* b) { return a->order() < b->order(); });
}

}  // namespace ink
