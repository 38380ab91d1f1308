// The exact closure of one search: per sub-scheme, the closure_F over
// classes of the names of R handed to it.
#ifndef FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_
#define FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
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
//
// Cap. A gained class that no left side holds and no group owns (a dead
// end) can change the closure of S only by the names of S in it, so a
// fired unit enters its dead ends that S holds and no others, found by
// walking the shorter of its dead ends and the names of S. A unit that
// gains n such classes, firing in each of n sub-schemes of two names, so
// costs each of them two steps instead of n.
//
// Gains in steps. A fired unit of more live gains than `gain_step` enters
// first those that S holds a name of (found as the dead ends are), and the
// others `gain_step` at a time, one event each, queued behind the events
// of the moment; once S is done, the rest never enter. Only closure ∩ S
// matters, so this is exact, and it reorders the entries of the closure
// without adding any. A name e of n sub-schemes {e, yj}, with the unit e
// -> {y0, ..., yn} and yj -> zj, thus costs each {e, yj} a few steps, where
// entering all n gains in each closure cost n^2 in all.
//
// Memory. The maps of one search hold at most `entry_limit` entries, a
// fixed multiple of the input's ids (EngineLimits::closure_entries_per_id,
// beside a floor), whatever else the search does: without a limit, n
// sub-schemes that each reach a closure of n classes hold n^2. A
// sub-scheme whose closure would grow past the limit is spilled: its
// entries stay (they hold, since R only grows) but it takes no new ones,
// and whenever a name is handed to it or an event of it comes due, it is
// marked dirty. The search core then computes closure_F(R ∩ S) afresh for
// each dirty S in one shared scratch, sized by classes and units
// (close_afresh), and adds its names of S. That is the definition itself,
// so the fallback is exact. It stops once it holds the classes of the
// names of S not yet in R, a unit of many gains adding those first; it
// costs one closure over the units per recomputation, and an S is
// recomputed at most once per name that R gains in it.
class SchemeClosures {
 public:
  SchemeClosures(RunSeed seed, std::size_t map_capacity, EngineWork& work)
      : entered_(seed.k0, map_capacity),
        cursor_(seed.k1, map_capacity),
        waiting_(seed.k0 ^ seed.k1, map_capacity),
        work_(work) {}

  // The classes and groups that the closures grow by.
  // Also splits each unit's gained classes into those that lead further
  // and the dead ends.
  void set_units(UnitClasses&& classes, Groups&& groups) {
    classes_ = std::move(classes);
    groups_ = std::move(groups);
    std::vector<char> in_left(classes_.count, 0);
    for (Id unit = 0; unit < classes_.left.size(); ++unit) {
      for (Id c : classes_.left[unit]) in_left[c] = 1;
    }
    const std::size_t gains = classes_.right.value_count();
    live_gains_.reserve(classes_.right.size(), gains);
    dead_gains_.reserve(classes_.right.size(), gains);
    for (Id unit = 0; unit < classes_.right.size(); ++unit) {
      for (Id c : classes_.right[unit]) {
        (in_left[c] || groups_.owner[c] != kNoId ? live_gains_ : dead_gains_).push(c);
      }
      live_gains_.end_row();
      dead_gains_.end_row();
    }
  }
  // The names of each sub-scheme, ordered by class while the searches run.
  void set_schemes(const Rows& scheme_names, std::span<const Id> class_of) {
    scheme_names_ = &scheme_names;
    class_of_ = class_of;
  }
  const UnitClasses& classes() const { return classes_; }
  const Groups& groups() const { return groups_; }

  // At most `entries` entries in the maps of one search, over
  // `scheme_count` sub-schemes.
  void set_entry_limit(std::size_t entries, std::size_t scheme_count) {
    entry_limit_ = entries;
    scheme_count_ = scheme_count;
  }
  // A fired unit's live gains enter at most `gains` at a time.
  void set_gain_step(std::size_t gains) { gain_step_ = std::max<std::size_t>(gains, 1); }

  // The entries the maps hold in this search.
  std::size_t entries() const {
    return entered_.size() + cursor_.size() + waiting_pool_.size() + gain_steps_.size();
  }

  // Empty closures, for a new search.
  void clear() {
    entered_.clear();
    cursor_.clear();
    waiting_.clear();
    events_.clear();
    head_ = 0;
    waiting_pool_.clear();
    gain_steps_.clear();
    dirty_.clear();
    dirty_head_ = 0;
    if (++stamp_ == 0) {  // wrapped: no mark may look current
      std::fill(spilled_.begin(), spilled_.end(), 0);
      std::fill(dirty_mark_.begin(), dirty_mark_.end(), 0);
      stamp_ = 1;
    }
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
    release(gain_steps_);
    release(events_);
    release(dirty_);
    release(scratch_pool_);
    release(scratch_queue_);
  }

  // Events and closure entries number the groups after the classes.
  Id group_event(Id group) const { return classes_.count + group; }
  bool is_group_event(Id entry) const { return entry >= classes_.count; }
  // Events past the groups are a fired unit's next gains (see above).
  bool is_gain_step(Id entry) const { return entry >= classes_.count + groups_.count; }

  // The next `gain_step` gains of the unit that the event stands for enter
  // the closure of S, and the event is queued again while some are left.
  void next_gains(Id scheme, Id entry) {
    if (spilled(scheme)) return mark_dirty(scheme);
    GainStep& step = gain_steps_[entry - classes_.count - groups_.count];
    const auto gains = live_gains_[step.unit];
    const std::size_t end = std::min<std::size_t>(gains.size(), step.next + gain_step_);
    while (step.next < end) enter(scheme, gains[step.next++]);
    if (step.next < gains.size()) events_.emplace_back(scheme, entry);
  }

  // True when the class (or group) is new in the closure of S; it is then
  // queued as an event.
  // A spilled S is marked dirty instead, and false returned.
  bool enter(Id scheme, Id class_id) {
    if (spilled(scheme)) {
      mark_dirty(scheme);
      return false;
    }
    const Id group = class_id < classes_.count ? groups_.owner[class_id] : kNoId;
    if (group != kNoId && entered_.contains(key(scheme, group_event(group)))) return false;
    if (entered_.contains(key(scheme, class_id))) return false;
    if (!has_room()) {
      spill(scheme);
      return false;
    }
    entered_.insert(key(scheme, class_id));
    events_.emplace_back(scheme, class_id);
    return true;
  }

  // The spilled sub-schemes whose closure_F(R ∩ S) is due, each once until
  // it is taken.
  bool has_dirty() const { return dirty_head_ < dirty_.size(); }
  Id take_dirty() {
    const Id scheme = dirty_[dirty_head_++];
    dirty_mark_[scheme] = 0;
    if (dirty_head_ == dirty_.size()) {
      dirty_.clear();
      dirty_head_ = 0;
    }
    return scheme;
  }

  // The closure_F, over classes and units, of the classes `seeds`, in the
  // shared scratch, until it holds every class of `wanted` (ascending: the
  // classes of the names of S not yet in R; only closure ∩ S matters);
  // in_afresh() then tells its classes. A fired unit of more gains than
  // gain_step enters the wanted ones first. Its cost is one look at each
  // left class of each unit that it reaches, at most.
  void close_afresh(std::span<const Id> seeds, std::span<const Id> wanted) {
    if (scratch_mark_.empty()) {
      scratch_mark_.assign(classes_.count, 0);
      scratch_wait_stamp_.assign(classes_.count, 0);
      scratch_wait_head_.assign(classes_.count, kNoId);
      scratch_wanted_.assign(classes_.count, 0);
    }
    if (++scratch_stamp_ == 0) {
      std::fill(scratch_mark_.begin(), scratch_mark_.end(), 0);
      std::fill(scratch_wait_stamp_.begin(), scratch_wait_stamp_.end(), 0);
      std::fill(scratch_wanted_.begin(), scratch_wanted_.end(), 0);
      scratch_stamp_ = 1;
    }
    scratch_queue_.clear();
    scratch_pool_.clear();
    wanted_ = wanted;
    wanted_left_ = 0;
    for (Id c : wanted) {
      if (scratch_wanted_[c] == scratch_stamp_) continue;
      scratch_wanted_[c] = scratch_stamp_;
      ++wanted_left_;
    }
    for (Id c : seeds) add_afresh(c);
    for (std::size_t head = 0; head < scratch_queue_.size() && wanted_left_ != 0; ++head) {
      const Id c = scratch_queue_[head];
      ++work_.scheme_events;
      for (Id unit : classes_.units_watching[c]) watch_afresh(unit, 1);
      if (scratch_wait_stamp_[c] != scratch_stamp_) continue;
      for (Id entry = scratch_wait_head_[c]; entry != kNoId;) {
        const auto [unit, position, next] = scratch_pool_[entry];
        watch_afresh(unit, position + 1);
        entry = next;
      }
    }
  }
  bool in_afresh(Id class_id) const { return scratch_mark_[class_id] == scratch_stamp_; }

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
    if (spilled(scheme)) return mark_dirty(scheme);
    for (Id unit : groups_.class_watchers[class_id]) watch(scheme, unit, 1);
    wake(scheme, class_id);
  }

  // The group is in the closure of S: its classes owned by other groups
  // enter one by one, and the left sides waiting on it move on.
  void group_entered(Id scheme, Id group) {
    if (spilled(scheme)) return mark_dirty(scheme);
    for (Id c : groups_.extras[group]) enter(scheme, c);
    for (Id unit : groups_.units_watching[group]) watch(scheme, unit, 1);
    wake(scheme, group_event(group));
  }

 private:
  static std::uint64_t key(Id scheme, Id id) { return (std::uint64_t{scheme} << 32) | id; }

  // A watch adds at most three entries, a new closure entry one.
  bool has_room() const { return entries() + 3 <= entry_limit_; }
  // The marks are made at the first spill of the run: most runs have none.
  bool spilled(Id scheme) const { return !spilled_.empty() && spilled_[scheme] == stamp_; }
  void spill(Id scheme) {
    if (spilled_.empty()) {
      spilled_.assign(scheme_count_, 0);
      dirty_mark_.assign(scheme_count_, 0);
    }
    spilled_[scheme] = stamp_;
    ++work_.spilled_closures;
    mark_dirty(scheme);
  }
  void mark_dirty(Id scheme) {
    if (dirty_mark_[scheme] == stamp_) return;
    dirty_mark_[scheme] = stamp_;
    dirty_.push_back(scheme);
  }

  void add_afresh(Id c) {
    if (scratch_mark_[c] == scratch_stamp_) return;
    scratch_mark_[c] = scratch_stamp_;
    scratch_queue_.push_back(c);
    if (scratch_wanted_[c] == scratch_stamp_) --wanted_left_;
  }

  // Each unit's watch runs along its left classes once per closure.
  void watch_afresh(Id unit, std::size_t from) {
    const auto left = classes_.left[unit];
    std::size_t i = from;
    for (; i < left.size(); ++i) {
      ++work_.watch_steps;
      if (!in_afresh(left[i])) break;
    }
    if (i == left.size()) {
      const auto gains = classes_.right[unit];
      if (gains.size() > gain_step_) {
        // The wanted gains first, from the shorter list, as enter_held.
        const std::size_t steps = std::min(gains.size(), wanted_.size());
        work_.watch_steps += steps;
        if (gains.size() <= wanted_.size()) {
          for (Id c : gains) {
            if (scratch_wanted_[c] == scratch_stamp_) add_afresh(c);
          }
        } else {
          for (Id c : wanted_) {
            if (std::binary_search(gains.begin(), gains.end(), c)) add_afresh(c);
          }
        }
      }
      for (Id gained : gains) {
        if (wanted_left_ == 0) return;
        ++work_.watch_steps;
        add_afresh(gained);
      }
      return;
    }
    const Id c = left[i];
    if (scratch_wait_stamp_[c] != scratch_stamp_) {
      scratch_wait_stamp_[c] = scratch_stamp_;
      scratch_wait_head_[c] = kNoId;
    }
    scratch_pool_.push_back({unit, static_cast<Id>(i), scratch_wait_head_[c]});
    scratch_wait_head_[c] = static_cast<Id>(scratch_pool_.size() - 1);
  }

  bool in_closure(Id scheme, Id class_id) const {
    if (entered_.contains(key(scheme, class_id))) return true;
    const Id group = groups_.owner[class_id];
    return group != kNoId && entered_.contains(key(scheme, group_event(group)));
  }

  // Resumes the watches waiting on an entry of the closure of S; a watch
  // that has moved on since it waited there is stale.
  void wake(Id scheme, Id entry_id) {
    if (spilled(scheme)) return;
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
    if (spilled(scheme)) return;
    if (!has_room()) return spill(scheme);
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
        enter_gains(scheme, unit);
        enter_dead_ends(scheme, unit);
      }
      return;
    }
    const Id position = static_cast<Id>(i);
    cursor_.find_or_insert(key(scheme, unit), position, created) = position;
    wait_on(scheme, left[i], unit, position);
    const Id group = groups_.owner[left[i]];
    if (group != kNoId) wait_on(scheme, group_event(group), unit, position);
  }

  // The unit's live gains: all at once when they are few, else those that
  // S holds a name of, and the others in steps of gain_step_ behind them.
  void enter_gains(Id scheme, Id unit) {
    const auto gains = live_gains_[unit];
    if (gains.size() <= gain_step_) {
      for (Id gained : gains) enter(scheme, gained);
      return;
    }
    enter_held(scheme, gains);
    if (spilled(scheme)) return;
    if (!has_room()) return spill(scheme);
    gain_steps_.push_back({unit, 0});
    events_.emplace_back(scheme,
                         static_cast<Id>(classes_.count + groups_.count + gain_steps_.size() - 1));
  }

  // The unit's dead ends that S holds a name of.
  void enter_dead_ends(Id scheme, Id unit) {
    const auto dead = dead_gains_[unit];
    if (dead.empty()) return;
    const std::size_t steps = enter_held(scheme, dead);
    if (steps > work_.largest_dead_end_entry) work_.largest_dead_end_entry = steps;
  }

  // The classes of `listed` (ascending) that S holds a name of enter its
  // closure, found from the shorter of the two lists; returns the steps.
  std::size_t enter_held(Id scheme, std::span<const Id> listed) {
    const auto members = (*scheme_names_)[scheme];
    const std::size_t steps = std::min(listed.size(), members.size());
    work_.watch_steps += steps;
    if (listed.size() <= members.size()) {
      for (Id c : listed) {
        const auto at = std::lower_bound(members.begin(), members.end(), c,
                                         [&](Id name, Id id) { return class_of_[name] < id; });
        if (at != members.end() && class_of_[*at] == c) enter(scheme, c);
      }
      return steps;
    }
    Id last = kNoId;
    for (Id name : members) {
      const Id c = class_of_[name];
      if (c == kNoId || c == last) continue;
      last = c;
      if (std::binary_search(listed.begin(), listed.end(), c)) enter(scheme, c);
    }
    return steps;
  }

  void wait_on(Id scheme, Id entry_id, Id unit, Id position) {
    bool created;
    Id& head = waiting_.find_or_insert(key(scheme, entry_id), kNoId, created);
    waiting_pool_.push_back({unit, position, head});
    head = static_cast<Id>(waiting_pool_.size() - 1);
  }

  UnitClasses classes_;
  Groups groups_;
  Rows live_gains_;  // unit -> its gained classes in a left side or a group
  Rows dead_gains_;  // unit -> its other gained classes, ascending
  const Rows* scheme_names_ = nullptr;
  std::span<const Id> class_of_;
  KeySet entered_;  // (S, class or group) in the closure of S
  KeyMap cursor_;   // (S, unit) -> position its watch waits at, kNoId once fired
  KeyMap waiting_;  // (S, class or group) -> first waiting_pool_ entry waiting on it
  struct Waiting {
    Id unit;
    Id position;  // of the class in the unit's left side
    Id next;      // entry
  };
  std::vector<Waiting> waiting_pool_;
  struct GainStep {
    Id unit;
    Id next;  // its first live gain not entered yet
  };
  std::vector<GainStep> gain_steps_;  // event past the groups -> its unit's gains
  std::size_t gain_step_ = 16;
  std::vector<std::pair<Id, Id>> events_;  // (S, class or group) entered, in order
  std::size_t head_ = 0;                   // the first event not taken yet
  EngineWork& work_;
  // Spilled and dirty sub-schemes: marked with the stamp of the search.
  std::size_t entry_limit_ = ~std::size_t{0};
  std::size_t scheme_count_ = 0;
  Id stamp_ = 1;
  std::vector<Id> spilled_;     // sub-scheme -> stamp when spilled
  std::vector<Id> dirty_mark_;  // sub-scheme -> stamp while queued in dirty_
  std::vector<Id> dirty_;
  std::size_t dirty_head_ = 0;
  // The shared scratch of close_afresh, stamped per closure.
  Id scratch_stamp_ = 0;
  std::vector<Id> scratch_mark_;        // class -> stamp when in the closure
  std::vector<Id> scratch_wait_stamp_;  // class -> stamp of its waiting list
  std::vector<Id> scratch_wait_head_;   // class -> first scratch_pool_ entry waiting on it
  std::vector<Id> scratch_wanted_;      // class -> stamp when wanted by the closure
  std::span<const Id> wanted_;          // the wanted classes, ascending
  std::size_t wanted_left_ = 0;         // wanted classes not yet in it
  std::vector<Waiting> scratch_pool_;
  std::vector<Id> scratch_queue_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_SCHEME_CLOSURES_H_
