// Handles: references kept across frames that know when their target is gone.
#pragma once

#include <memory>

namespace ink {

// Every object and component owns a life token; a handle watches it.
struct LifeToken {};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target, std::weak_ptr<LifeToken> life) : target_(target), life_(std::move(life)) {}
  // From anything that exposes lifeToken() (objects and components).
  template <class U>
  Handle(U* target)
      : target_(target), life_(target ? target->lifeToken() : std::weak_ptr<LifeToken>{}) {}
  template <class U>
  Handle(const Handle<U>& other) : target_(other.rawUnchecked()), life_(other.life()) {}

  // The target, or nullptr once it has been destroyed.
  T* get() const { return life_.expired() ? nullptr : target_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool alive() const { return get() != nullptr; }
  bool empty() const { return target_ == nullptr; }
  void reset() { *this = Handle(); }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  T* rawUnchecked() const { return target_; }
  const std::weak_ptr<LifeToken>& life() const { return life_; }

 private:
  T* target_ = nullptr;
  std::weak_ptr<LifeToken> life_;
};

}  // namespace ink
