#include "engine/groups.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "support/strong_components.h"

namespace fdpreserve::analysis {

namespace {

Groups ungrouped(const UnitClasses& classes) {
  Groups groups;
  groups.group_of_unit.assign(classes.left.size(), kNoId);
  groups.owner.assign(classes.count, kNoId);
  return groups;
}

// The units with a left side outside K0, as keys: the units of one key
// have the same left classes, ordered as UnitClasses orders them (sorted,
// the rarest first), so equal sets are equal rows.
struct Keys {
  std::vector<Id> units;   // by key, each key's units in ascending order
  std::vector<Id> begin;   // key -> its first position in `units`; one more at the end
  std::vector<Id> key_of;  // unit -> its key, or kNoId
  Rows left;               // key -> its left classes, read by the closures in one step
  Rows watching;           // class -> the keys whose left side watches it first
  Id count() const { return static_cast<Id>(begin.size() - 1); }
  std::span<const Id> units_of(Id key) const {
    return std::span<const Id>(units).subspan(begin[key], begin[key + 1] - begin[key]);
  }
};

Keys keys_of(const UnitClasses& classes) {
  Keys keys;
  const std::size_t unit_count = classes.left.size();
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (!classes.left[unit].empty()) keys.units.push_back(unit);
  }
  // By left classes (fewest first, then in lexicographic order), equal
  // ones by unit. The size and the first class, held beside the unit,
  // decide most comparisons without reading the rows.
  struct Entry {
    Id size;
    Id first;
    Id unit;
  };
  std::vector<Entry> entries;
  entries.reserve(keys.units.size());
  for (Id unit : keys.units) {
    const auto left = classes.left[unit];
    entries.push_back({static_cast<Id>(left.size()), left.front(), unit});
  }
  // -1, 0 or 1 as a's left classes come before, equal or after b's.
  const auto compare = [&](const Entry& a, const Entry& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    if (a.first != b.first) return a.first < b.first ? -1 : 1;
    const auto x = classes.left[a.unit], y = classes.left[b.unit];
    // Equal sizes, so one mismatch decides (the web build's library has
    // no lexicographical_compare_three_way).
    const auto [i, j] = std::mismatch(x.begin() + 1, x.end(), y.begin() + 1);
    if (i == x.end()) return 0;
    return *i < *j ? -1 : 1;
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    const int order = compare(a, b);
    return order != 0 ? order < 0 : a.unit < b.unit;
  });
  keys.key_of.assign(unit_count, kNoId);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys.units[i] = entries[i].unit;
    if (i == 0 || compare(entries[i - 1], entries[i]) != 0)
      keys.begin.push_back(static_cast<Id>(i));
    keys.key_of[keys.units[i]] = static_cast<Id>(keys.begin.size() - 1);
  }
  keys.begin.push_back(static_cast<Id>(keys.units.size()));
  Rows watched;
  watched.reserve(keys.count(), keys.count());
  std::size_t left_ids = 0;
  for (Id key = 0; key < keys.count(); ++key)
    left_ids += classes.left[keys.units[keys.begin[key]]].size();
  keys.left.reserve(keys.count(), left_ids);
  for (Id key = 0; key < keys.count(); ++key) {
    const auto left = classes.left[keys.units[keys.begin[key]]];
    for (Id c : left) keys.left.push(c);
    keys.left.end_row();
    watched.push(left.front());
    watched.end_row();
  }
  keys.watching = watched.inverted(classes.count);
  return keys;
}

// The closure over classes of one key's left classes, within a budget of
// steps: every other key that fires in it is implied by this one. Its
// scratch rows are sized once, by class and by key, and stamped with the
// key whose closure is running.
class BoundedClosure {
 public:
  BoundedClosure(const UnitClasses& classes, const Keys& keys)
      : classes_(classes),
        keys_(keys),
        mark_(classes.count, kNoId),
        waiting_stamp_(classes.count, kNoId),
        waiting_head_(classes.count, kNoId) {}

  // Pushes onto `implied` each key that fires. Past the keys that the
  // key's own classes fire, one more is enough: the keys it fired have
  // closures of their own, and the cycles run through those.
  void run(Id key, std::size_t budget, Rows& implied) {
    key_ = key;
    steps_left_ = budget;
    queue_.clear();
    pool_.clear();
    implied_ = &implied;
    fired_ = 0;
    for (Id c : keys_.left[key]) add(c);
    gain(key);
    const std::size_t own = queue_.size();
    for (std::size_t head = 0; head < queue_.size() && steps_left_ != 0; ++head) {
      if (head == own) {
        fired_by_own_ = fired_;
      } else if (head > own && fired_ > fired_by_own_) {
        return;
      }
      const Id c = queue_[head];
      for (Id other : keys_.watching[c]) {
        if (steps_left_ == 0) return;
        if (other != key) watch(other, 1);
      }
      if (waiting_stamp_[c] != key) continue;
      for (Id entry = waiting_head_[c]; entry != kNoId && steps_left_ != 0;) {
        const auto [other, position, next] = pool_[entry];
        watch(other, position + 1);
        entry = next;
      }
    }
  }

 private:
  // Past the budget the closure stops growing: what it holds is still in
  // the closure, so the keys it found implied are.
  void add(Id c) {
    if (steps_left_ == 0) return;
    --steps_left_;
    if (mark_[c] == key_) return;
    mark_[c] = key_;
    queue_.push_back(c);
  }

  void gain(Id key) {
    for (Id unit : keys_.units_of(key)) {
      for (Id c : classes_.right[unit]) add(c);
    }
  }

  // The left classes of `other` from `from` on: waits on the first not in
  // the closure, or fires when none is left.
  void watch(Id other, std::size_t from) {
    const auto left = keys_.left[other];
    std::size_t i = from;
    for (; i < left.size() && steps_left_ != 0; ++i, --steps_left_) {
      if (mark_[left[i]] != key_) break;
    }
    if (steps_left_ == 0) return;
    --steps_left_;
    if (i == left.size()) {
      implied_->push(other);
      ++fired_;
      gain(other);
      return;
    }
    const Id c = left[i];
    if (waiting_stamp_[c] != key_) {
      waiting_stamp_[c] = key_;
      waiting_head_[c] = kNoId;
    }
    pool_.push_back({other, static_cast<Id>(i), waiting_head_[c]});
    waiting_head_[c] = static_cast<Id>(pool_.size() - 1);
  }

  const UnitClasses& classes_;
  const Keys& keys_;
  Id key_ = kNoId;
  std::size_t steps_left_ = 0;
  Rows* implied_ = nullptr;
  std::size_t fired_ = 0;
  std::size_t fired_by_own_ = 0;  // fired while the key's own classes were taken
  std::vector<Id> mark_;          // class -> the key whose closure holds it
  std::vector<Id> waiting_stamp_;
  std::vector<Id> waiting_head_;  // class -> first pool_ entry waiting on it
  struct Waiting {
    Id key;
    Id position;  // in its left classes
    Id next;      // entry
  };
  std::vector<Waiting> pool_;
  std::vector<Id> queue_;
};

}  // namespace

Groups no_groups(const UnitClasses& classes) {
  Groups groups = ungrouped(classes);
  groups.class_watchers = classes.units_watching;
  return groups;
}

Groups find_groups(const UnitClasses& classes, std::size_t steps_per_id) {
  const std::size_t unit_count = classes.left.size();
  Keys keys = keys_of(classes);
  const Id key_count = keys.count();
  // The keys each key implies, in rows: a key fires at most once in a
  // closure, so no row holds one twice.
  Rows successors;
  {
    BoundedClosure closure(classes, keys);
    for (Id key = 0; key < key_count; ++key) {
      std::size_t ids = 0;
      for (Id unit : keys.units_of(key))
        ids += classes.left[unit].size() + classes.right[unit].size();
      if (steps_per_id != 0) closure.run(key, steps_per_id * ids, successors);
      successors.end_row();
    }
  }
  // The closures' scratch is gone; their copy of the left classes goes too.
  keys.left = Rows();
  keys.watching = Rows();
  Groups groups = ungrouped(classes);
  // A group: a cycle of keys that imply each other, or one key of two
  // units or more, whose units all fire together.
  // With no key implying another, as on most inputs, each key is a
  // component of its own.
  std::vector<Id> component;
  Id component_count = key_count;
  if (successors.value_count() == 0) {
    component.resize(key_count);
    std::iota(component.begin(), component.end(), Id{0});
  } else {
    component_count = strong_components(successors, {}, component);
  }
  std::vector<Id> size(component_count, 0);
  for (Id key = 0; key < key_count; ++key)
    size[component[key]] += keys.begin[key + 1] - keys.begin[key];
  std::vector<Id> group_of_component(component_count, kNoId);
  Id group_count = 0;
  std::vector<std::pair<Id, Id>> group_classes;  // (group, class)
  for (Id unit = 0; unit < unit_count; ++unit) {
    if (keys.key_of[unit] == kNoId) continue;
    const Id c = component[keys.key_of[unit]];
    if (steps_per_id == 0 || size[c] < 2) continue;
    if (group_of_component[c] == kNoId) group_of_component[c] = group_count++;
    const Id group = group_of_component[c];
    groups.group_of_unit[unit] = group;
    for (Id d : classes.left[unit]) group_classes.emplace_back(group, d);
    for (Id d : classes.right[unit]) group_classes.emplace_back(group, d);
  }
  groups.count = group_count;
  std::sort(group_classes.begin(), group_classes.end());
  group_classes.erase(std::unique(group_classes.begin(), group_classes.end()), group_classes.end());
  // A class belongs to the first group that holds it; other groups that
  // hold it enter it as a class of its own.
  for (auto [group, c] : group_classes) {
    if (groups.owner[c] == kNoId) groups.owner[c] = group;
  }
  std::size_t next = 0;
  for (Id group = 0; group < group_count; ++group) {
    for (; next < group_classes.size() && group_classes[next].first == group; ++next) {
      const Id c = group_classes[next].second;
      if (groups.owner[c] != group) groups.extras.push(c);
    }
    groups.extras.end_row();
  }
  // The units that the closures watch: one per key, since the units of a
  // key fire together, and when they make a group, its event enters the
  // gains of all. A key of one unit outside a group is that unit.
  Rows watched;
  watched.reserve(unit_count, key_count);
  Rows watching_group;
  watching_group.reserve(unit_count, unit_count);
  for (Id unit = 0; unit < unit_count; ++unit) {
    const Id key = keys.key_of[unit];
    const bool watches = key != kNoId && (groups.group_of_unit[unit] == kNoId ||
                                          keys.units[keys.begin[key]] == unit);
    if (watches) {
      watched.push(classes.left[unit].front());
      const Id group = groups.owner[classes.left[unit].front()];
      if (group != kNoId && group != groups.group_of_unit[unit]) watching_group.push(group);
    }
    watched.end_row();
    watching_group.end_row();
  }
  groups.units_watching = watching_group.inverted(group_count);
  groups.class_watchers = watched.inverted(classes.count);
  return groups;
}

}  // namespace fdpreserve::analysis
