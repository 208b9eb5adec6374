// Callback lists (what an ad request carries for its outcome) and event lists (what the SDKs
// raise). Both run their callbacks in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace inkfall {

// Zero or more callbacks, invoked in order. Default-constructed or built from nullptr it holds
// none, which is how a caller says "no callback"; built from one function it holds that one.
class CallbackList {
 public:
  CallbackList() = default;
  CallbackList(std::nullptr_t) {}
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&>>>
  CallbackList(F fn) {
    add(std::function<void()>(std::move(fn)));
  }

  void add(std::function<void()> fn) {
    if (fn) callbacks_.push_back(std::move(fn));
  }
  bool empty() const { return callbacks_.empty(); }
  size_t size() const { return callbacks_.size(); }
  void invoke() const {
    // A copy: a callback may replace the list it was called from (a new ad request).
    auto copy = callbacks_;
    for (auto& fn : copy) fn();
  }

 private:
  std::vector<std::function<void()>> callbacks_;
};

// An SDK event: subscribers are called in the order they subscribed; unsubscribe with the id
// subscribe returned (components do it when they go, so an event never reaches a dead one).
template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  uint64_t subscribe(Fn fn) {
    subscribers_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  void unsubscribe(uint64_t id) {
    for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it)
      if (it->first == id) {
        subscribers_.erase(it);
        return;
      }
  }
  void invoke(Args... args) const {
    auto copy = subscribers_;
    for (auto& [id, fn] : copy)
      if (stillSubscribed(id)) fn(args...);
  }
  size_t size() const { return subscribers_.size(); }

 private:
  bool stillSubscribed(uint64_t id) const {
    for (auto& s : subscribers_)
      if (s.first == id) return true;
    return false;
  }
  std::vector<std::pair<uint64_t, Fn>> subscribers_;
  uint64_t nextId_ = 1;
};

}  // namespace inkfall
