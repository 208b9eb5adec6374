/*
 * Jobs sit in one flat list, and runDue picks out the due ones, runs them and sweeps the list.
 * Cancelling or handing over a job only empties its function; the entry stays until that sweep, so
 * indices hold while jobs run. Once a job is scheduled, its owner pointer is only compared, and
 * the weak life token tells whether the owner still exists.
 */
#include "platform/core/timers.h"

#include <algorithm>

#include "platform/core/object.h"

namespace ink {

uint64_t Timers::schedule(Component* owner, double due, uint64_t frame, std::function<void()> fn) {
  uint64_t id = nextId_++;
  // hasOwner is kept apart from the token because a job without an owner has an empty weak_ptr,
  // which reports expired just like a dead owner's.
  jobs_.push_back({id, due, frame, owner, owner ? owner->lifeToken() : std::weak_ptr<LifeToken>{},
                   owner != nullptr, std::move(fn)});
  return id;
}

void Timers::cancel(uint64_t id) {
  for (auto& j : jobs_)
    if (j.id == id) j.fn = nullptr;
}

void Timers::cancelOwnedBy(const Component* owner) {
  for (auto& j : jobs_)
    if (j.owner == owner) j.fn = nullptr;
}

void Timers::moveOwnedTo(const std::vector<Component*>& owners, Timers& other) {
  for (auto& j : jobs_) {
    if (!j.fn || std::find(owners.begin(), owners.end(), j.owner) == owners.end()) continue;
    other.jobs_.push_back(
        {other.nextId_++, j.due, j.frame, j.owner, j.ownerLife, j.hasOwner, std::move(j.fn)});
    j.fn = nullptr;
  }
}

void Timers::runDue(double clock, uint64_t frame) {
  // Only jobs scheduled before this call are candidates; jobs are never erased while running,
  // so indices stay valid even as running jobs schedule more.
  size_t limit = jobs_.size();
  std::vector<size_t> due;
  for (size_t i = 0; i < limit; ++i)
    if (jobs_[i].fn && jobs_[i].frame < frame && jobs_[i].due <= clock + kEpsilon) due.push_back(i);
  std::stable_sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    if (jobs_[a].due != jobs_[b].due) return jobs_[a].due < jobs_[b].due;
    return jobs_[a].id < jobs_[b].id;
  });
  for (size_t i : due) {
    Job& j = jobs_[i];
    if (!j.fn) continue;  // cancelled by a job that ran before it
    // The function moves to a local first: a job that schedules another can reallocate jobs_,
    // leaving j dangling.
    auto fn = std::move(j.fn);
    j.fn = nullptr;
    if (j.hasOwner && j.ownerLife.expired()) continue;
    fn();
  }
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.fn; }),
              jobs_.end());
}

void Timers::clear() { jobs_.clear(); }

}  // namespace ink
