// The exact closure of one search: per sub-scheme, the closure_F over
// classes of the names of R handed to it.
#ifndef FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_
#define FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/groups.h"
#include "engine/preservation_engine.h"
#include "engine/unit_classes.h"
#include "support/id_rows.h"
#include "support/key_map.h"
#include "support/run_seed.h"

namespace fdpreserve::analysis {

// Every S keeps its own closure_F, over classes, of the names of R handed
// to it. A class (or a whole group) that enters the closure of S is an
// event; the search core takes the events in order, adds the names of S in
// the class to R, and tells the closure that the class is in. Its units
// fire by watching one class of their left side at a time, as SAT solvers
// watch literals, rather than counting: a left side watches its rarest
// class until that class is in the closure, then the next one not yet in
// it. A fired unit enters its gained classes, or its whole group. An entry
// is new at most once per sub-scheme and search, so a search takes at most
// one event per (S, class) and per (S, group).
class SchemeClosures {
 public:
  SchemeClosures(RunSeed seed, std::size_t map_capacity, EngineWork& work)
      : entered_(seed.k0, map_capacity),
        cursor_(seed.k1, map_capacity),
        waiting_(seed.k0 ^ seed.k1, map_capacity),
        work_(work) {}

  // The classes and groups that the closures grow by.
  void set_units(UnitClasses&& classes, Groups&& groups) {
    classes_ = std::move(classes);
    groups_ = std::move(groups);
  }
  const UnitClasses& classes() const { return classes_; }
  const Groups& groups() const { return groups_; }

  // Empty closures, for a new search.
  void clear() {
    entered_.clear();
    cursor_.clear();
    waiting_.clear();
    events_.clear();
    head_ = 0;
    waiting_pool_.clear();
  }

  // Frees the maps and queues that grew past `most` entries; the next
  // search that needs them grows them again, at a cost in proportion to
  // its own steps.
  void release_large(std::size_t most, std::size_t map_capacity) {
    for (auto* map : {&cursor_, &waiting_}) {
      if (map->capacity() > most) map->release(map_capacity);
    }
    if (entered_.capacity() > most) entered_.release(map_capacity);
    auto release = [most](auto& entries) {
      if (entries.capacity() > most) std::remove_reference_t<decltype(entries)>().swap(entries);
    };
    release(waiting_pool_);
    release(events_);
  }

  // Events and closure entries number the groups after the classes.
  Id group_event(Id group) const { return classes_.count + group; }
  bool is_group_event(Id entry) const { return entry >= classes_.count; }

  // True when the class (or group) is new in the closure of S; it is then
  // queued as an event.
  bool enter(Id scheme, Id class_id) {
    const Id group = class_id < classes_.count ? groups_.owner[class_id] : kNoId;
    if (group != kNoId && entered_.contains(key(scheme, group_event(group)))) return false;
    if (!entered_.insert(key(scheme, class_id))) return false;
    events_.emplace_back(scheme, class_id);
    return true;
  }

  bool has_event() const { return head_ < events_.size(); }
  // The next (S, class or group) entered, in order of entry.
  std::pair<Id, Id> take_event() { return events_[head_++]; }
  // Drops the events taken now and then, so a long search keeps only its
  // pending ones.
  void drop_taken() {
    if (head_ >= 4096 && 2 * head_ >= events_.size()) {
      events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }

  // The class is in the closure of S: the left sides watching it move on.
  void class_entered(Id scheme, Id class_id) {
    for (Id unit : groups_.class_watchers[class_id]) watch(scheme, unit, 1);
    wake(scheme, class_id);
  }

  // The group is in the closure of S: its classes owned by other groups
  // enter one by one, and the left sides waiting on it move on.
  void group_entered(Id scheme, Id group) {
    for (Id c : groups_.extras[group]) enter(scheme, c);
    for (Id unit : groups_.units_watching[group]) watch(scheme, unit, 1);
    wake(scheme, group_event(group));
  }

 private:
  static std::uint64_t key(Id scheme, Id id) { return (std::uint64_t{scheme} << 32) | id; }

  bool in_closure(Id scheme, Id class_id) const {
    if (entered_.contains(key(scheme, class_id))) return true;
    const Id group = groups_.owner[class_id];
    return group != kNoId && entered_.contains(key(scheme, group_event(group)));
  }

  // Resumes the watches waiting on an entry of the closure of S; a watch
  // that has moved on since it waited there is stale.
  void wake(Id scheme, Id entry_id) {
    for (Id entry = waiting_.find(key(scheme, entry_id)); entry != kNoId;) {
      const auto [unit, position, next] = waiting_pool_[entry];
      if (cursor_.find(key(scheme, unit)) == position) watch(scheme, unit, position + 1);
      entry = next;
    }
  }

  // Looks for the first class of the unit's left side from `from` on that
  // is not yet in the closure of S: waits on it (and on its group), or fires
  // when none is left.
  void watch(Id scheme, Id unit, std::size_t from) {
    const auto left = classes_.left[unit];
    std::size_t i = from;
    for (; i < left.size(); ++i) {
      ++work_.watch_steps;
      if (!in_closure(scheme, left[i])) break;
    }
    bool created;
    if (i == left.size()) {
      cursor_.find_or_insert(key(scheme, unit), kNoId, created) = kNoId;  // fired
      const Id group = groups_.group_of_unit[unit];
      if (group != kNoId) {
        enter(scheme, group_event(group));
      } else {
        for (Id gained : classes_.right[unit]) enter(scheme, gained);
      }
      return;
    }
    const Id position = static_cast<Id>(i);
    cursor_.find_or_insert(key(scheme, unit), position, created) = position;
    wait_on(scheme, left[i], unit, position);
    const Id group = groups_.owner[left[i]];
    if (group != kNoId) wait_on(scheme, group_event(group), unit, position);
  }

  void wait_on(Id scheme, Id entry_id, Id unit, Id position) {
    bool created;
    Id& head = waiting_.find_or_insert(key(scheme, entry_id), kNoId, created);
    waiting_pool_.push_back({unit, position, head});
    head = static_cast<Id>(waiting_pool_.size() - 1);
  }

  UnitClasses classes_;
  Groups groups_;
  KeySet entered_;  // (S, class or group) in the closure of S
  KeyMap cursor_;   // (S, unit) -> position its watch waits at, kNoId once fired
  KeyMap waiting_;  // (S, class or group) -> first waiting_pool_ entry waiting on it
  struct Waiting {
    Id unit;
    Id position;  // of the class in the unit's left side
    Id next;      // entry
  };
  std::vector<Waiting> waiting_pool_;
  std::vector<std::pair<Id, Id>> events_;  // (S, class or group) entered, in order
  std::size_t head_ = 0;                   // the first event not taken yet
  EngineWork& work_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_
