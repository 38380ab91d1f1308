#include "analysis/preservation.h"

// The preservation engine.
//
// What it decides. For a dependency X -> Y, the pass-by-pass test grows a
// reached set R from X by adding closure(R ∩ S) ∩ S for every sub-scheme S
// until nothing grows; X -> Y is preserved when Y ⊆ R. Neither the order of
// the steps nor recomputing a closure matters: R is the smallest superset of
// X that no step can grow. The engine computes the same R, lazily, and stops
// as soon as the verdict is known.
//
// How.
//  1. Names are interned into dense ids once per call. Dependencies that
//     share a left side form one unit whose right side is the union of
//     theirs (the table lists them next to each other); a unit is preserved
//     exactly when all of its dependencies are, so each left side is tested
//     once.
//  2. K0, the closure of the empty set, is in every closure. It is computed
//     once; its names count as held from the start, which also makes every
//     dependency with an empty left side fire before any work.
//  3. Names that determine each other through single-name left sides (the
//     strongly connected components of that graph) always enter a closure
//     together, so closures run on these classes. A ring of sub-schemes
//     Ai,Ai+1 collapses to one class this way.
//  4. Certificates, for every unit before any search: a name y of a unit
//     with left side X is proven when y ∈ X, when y ∈ K0 or X is empty and
//     some sub-scheme holds y, or when one sub-scheme holds X ∪ {y}. A name
//     that no sub-scheme holds and X lacks fails at once: only sub-schemes
//     add names to R.
//  5. A unit with names left open is searched. Two breadth-first searches
//     share R and take turns, one event each:
//     - the exact one, over events "class c enters the closure kept for
//       sub-scheme S". Each sub-scheme keeps its own closure with a counter
//       per unit (Beeri and Bernstein's linear closure), created on first
//       use and only ever grown; a name of S that enters it enters R, which
//       seeds the closures of every sub-scheme holding that name. A
//       sub-scheme all of whose names are in R is done;
//     - the closure of R under the dependencies proven so far. They are
//       implied by what the sub-schemes enforce, so every name it adds is in
//       the final R; along a chain it finds the target in as many steps as
//       the chain is long, where the exact search widens into every
//       sub-scheme it crosses.
//     The search stops when the last open name is in R (the unit is proven
//     and helps the next searches) or when the exact search runs out of
//     events (not preserved).
//
// Cost. Interning and indexing are linear in the input, apart from the
// sorting of each set's ids. A unit settled by certificates costs
// O(|X| + |Y|) plus a capped scan of the sub-schemes that hold X's rarest
// name. A searched unit costs at most one linear closure for every
// sub-scheme it touches, O(d * |F|) in the worst case, and in practice far
// less, since it stops at its target and sub-schemes fill up. Search state
// lives in epoch-stamped arrays and one hash map cleared by its used
// entries, so no search pays for the size of the whole input.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace fdpreserve {

namespace {

using Id = std::uint32_t;
constexpr Id kNoId = std::numeric_limits<Id>::max();

// Rows of ids stored back to back: row i is values[offsets[i], offsets[i+1]).
class Rows {
 public:
  std::size_t size() const { return offsets_.size() - 1; }
  std::span<const Id> operator[](std::size_t row) const {
    return {values_.data() + offsets_[row], values_.data() + offsets_[row + 1]};
  }
  std::span<Id> mutable_row(std::size_t row) {
    return {values_.data() + offsets_[row], values_.data() + offsets_[row + 1]};
  }
  void push(Id value) { values_.push_back(value); }
  void end_row() { offsets_.push_back(static_cast<Id>(values_.size())); }
  std::size_t offset(std::size_t row) const { return offsets_[row]; }
  std::size_t value_count() const { return values_.size(); }

  // Row v of the result lists, ascending, the rows of this that hold v.
  Rows inverted(std::size_t value_count) const {
    std::vector<Id> counts(value_count + 1, 0);
    for (Id value : values_) ++counts[value + 1];
    for (std::size_t v = 0; v < value_count; ++v) counts[v + 1] += counts[v];
    Rows result;
    result.offsets_ = counts;
    result.values_.resize(values_.size());
    for (std::size_t row = 0; row < size(); ++row) {
      for (Id value : (*this)[row]) result.values_[counts[value]++] = static_cast<Id>(row);
    }
    return result;
  }

 private:
  std::vector<Id> offsets_{0};
  std::vector<Id> values_;
};

// Dense ids for the names of one call, in order of first sight: an open
// addressing table of ids over the views, which costs far less memory than a
// node per name.
class NameIds {
 public:
  Id intern(std::string_view name) {
    if (2 * (names_.size() + 1) > slots_.size()) grow();
    Id& slot = slots_[probe(name)];
    if (slot == kNoId) {
      slot = static_cast<Id>(names_.size());
      names_.push_back(name);
    }
    return slot;
  }
  Id find(std::string_view name) const { return slots_.empty() ? kNoId : slots_[probe(name)]; }
  std::size_t size() const { return names_.size(); }
  std::string_view name(Id id) const { return names_[id]; }

 private:
  std::size_t probe(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(name)&mask;
    while (slots_[slot] != kNoId && names_[slots_[slot]] != name) slot = (slot + 1) & mask;
    return slot;
  }

  void grow() {
    slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), kNoId);
    for (Id id = 0; id < names_.size(); ++id) slots_[probe(names_[id])] = id;
  }

  std::vector<Id> slots_;
  std::vector<std::string_view> names_;
};

void push_sorted_row(Rows& rows, std::vector<Id>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (Id id : ids) rows.push(id);
  rows.end_row();
}

// The table as units: one per distinct left side, the rights of its
// dependencies united. Views into the table's names stay valid because the
// table is only read.
struct InternedTable {
  NameIds names;
  Rows left;   // unit -> ids of its left side, ascending
  Rows right;  // unit -> ids of its united right sides, ascending

  explicit InternedTable(const DependencyTable& table) {
    std::vector<Id> left_ids;
    std::vector<Id> right_ids;
    const AttributeSet* current_left = nullptr;
    auto close_unit = [&] {
      push_sorted_row(left, left_ids);
      push_sorted_row(right, right_ids);
    };
    for (const Dependency& dependency : table) {
      // The table is ordered by left side, so equal left sides are adjacent.
      if (current_left == nullptr || !(*current_left == dependency.left)) {
        if (current_left != nullptr) close_unit();
        current_left = &dependency.left;
        left_ids.clear();
        right_ids.clear();
        for (std::string_view name : dependency.left) left_ids.push_back(names.intern(name));
      }
      for (std::string_view name : dependency.right) right_ids.push_back(names.intern(name));
    }
    if (current_left != nullptr) close_unit();
  }

  std::size_t unit_count() const { return left.size(); }
};

// Linear closure: a unit fires when its counter of missing left names drops
// to zero. `held` is both the start set and the result.
void close_linear(const Rows& left, const Rows& right, const Rows& units_of_name,
                  std::vector<char>& held) {
  std::vector<Id> missing(left.size());
  std::vector<Id> queue;
  for (Id id = 0; id < held.size(); ++id) {
    if (held[id]) queue.push_back(id);
  }
  auto fire = [&](Id unit) {
    for (Id name : right[unit]) {
      if (!held[name]) {
        held[name] = 1;
        queue.push_back(name);
      }
    }
  };
  for (Id unit = 0; unit < left.size(); ++unit) {
    missing[unit] = static_cast<Id>(left[unit].size());
    if (missing[unit] == 0) fire(unit);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    for (Id unit : units_of_name[queue[head]]) {
      if (--missing[unit] == 0) fire(unit);
    }
  }
}

// Strongly connected components of the graph a -> b for every unit whose
// left side is {a} and whose right side holds b (iterative Tarjan). Nodes
// with skip[node] set are left out and get kNoId. Returns the class count.
Id strong_components(const Rows& successors, const std::vector<char>& skip,
                     std::vector<Id>& component) {
  const std::size_t n = successors.size();
  component.assign(n, kNoId);
  std::vector<Id> order(n, kNoId), low(n, 0), stack, path;
  std::vector<std::uint32_t> next_edge(n, 0);
  Id visited = 0;
  Id count = 0;
  for (Id root = 0; root < n; ++root) {
    if (skip[root] || order[root] != kNoId) continue;
    path.push_back(root);
    order[root] = low[root] = visited++;
    stack.push_back(root);
    while (!path.empty()) {
      const Id node = path.back();
      const auto edges = successors[node];
      if (next_edge[node] < edges.size()) {
        const Id target = edges[next_edge[node]++];
        if (skip[target]) continue;
        if (order[target] == kNoId) {
          order[target] = low[target] = visited++;
          stack.push_back(target);
          path.push_back(target);
        } else if (component[target] == kNoId) {
          low[node] = std::min(low[node], order[target]);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) low[path.back()] = std::min(low[path.back()], low[node]);
      if (low[node] == order[node]) {
        Id member;
        do {
          member = stack.back();
          stack.pop_back();
          component[member] = count;
        } while (member != node);
        ++count;
      }
    }
  }
  return count;
}

// Open addressing from 64-bit keys to counters; clear() costs the entries
// used since the last clear, not the capacity.
class CounterMap {
 public:
  CounterMap() { rehash(1024); }

  // The counter of `key`, created with `initial` when absent; `created`
  // tells which.
  Id& find_or_insert(std::uint64_t key, Id initial, bool& created) {
    if (2 * (used_.size() + 1) > keys_.size()) rehash(2 * keys_.size());
    std::size_t slot = probe(key);
    created = keys_[slot] != key;
    if (created) {
      keys_[slot] = key;
      values_[slot] = initial;
      used_.push_back(static_cast<Id>(slot));
    }
    return values_[slot];
  }

  void clear() {
    for (Id slot : used_) keys_[slot] = kEmpty;
    used_.clear();
  }

 private:
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();

  std::size_t probe(std::uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    // Fibonacci hashing: the top bits of the product depend on every key bit.
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }

  void rehash(std::size_t capacity) {
    shift_ = 64 - std::countr_zero(capacity);
    std::vector<std::uint64_t> old_keys(capacity, kEmpty);
    std::vector<Id> old_values(capacity);
    old_keys.swap(keys_);
    old_values.swap(values_);
    std::vector<Id> old_used;
    old_used.swap(used_);
    for (Id slot : old_used) {
      const std::size_t place = probe(old_keys[slot]);
      keys_[place] = old_keys[slot];
      values_[place] = old_values[slot];
      used_.push_back(static_cast<Id>(place));
    }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<Id> values_;
  std::vector<Id> used_;
  int shift_ = 64;
};

class PreservationEngine {
 public:
  PreservationEngine(const Decomposition& decomposition, const DependencyTable& table)
      : table_(table) {
    index_schemes(decomposition);
    const std::size_t name_count = table_.names.size();
    units_of_name_ = table_.left.inverted(name_count);
    in_k0_.assign(name_count, 0);
    close_linear(table_.left, table_.right, units_of_name_, in_k0_);
    build_classes();
    scheme_k0_count_.assign(scheme_names_.size(), 0);
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      for (Id name : scheme_names_[scheme]) scheme_k0_count_[scheme] += in_k0_[name];
    }
    left_stamp_.assign(name_count, 0);
    reached_stamp_.assign(name_count, 0);
    target_stamp_.assign(name_count, 0);
    scheme_stamp_.assign(scheme_names_.size(), 0);
    scheme_reached_.assign(scheme_names_.size(), 0);
    proven_.assign(table_.right.value_count(), 0);
    implied_stamp_.assign(name_count, 0);
    implied_unit_stamp_.assign(table_.unit_count(), 0);
    implied_missing_.assign(table_.unit_count(), 0);
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      const auto left = table_.left[unit];
      implied_base_missing_.push_back(
          static_cast<Id>(std::count_if(left.begin(), left.end(), [&](Id name) {
            return !(in_k0_[name] && !schemes_of_name_[name].empty());
          })));
    }
  }

  // Certificates for every unit first, so that the searches can use all
  // that they prove; then one search per unit that still has open names.
  bool preserves_all() {
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      if (!certify(unit)) return false;
    }
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      if (has_unproven(unit) && !search(unit)) return false;
    }
    return true;
  }

 private:
  // Names of sub-schemes that no dependency mentions are interned too, but
  // only the ones a dependency mentions can ever be targets or seeds.
  void index_schemes(const Decomposition& decomposition) {
    std::vector<Id> ids;
    for (const AttributeSet& scheme : decomposition) {
      ids.clear();
      for (std::string_view name : scheme) ids.push_back(table_.names.intern(name));
      push_sorted_row(scheme_names_, ids);
    }
    schemes_of_name_ = scheme_names_.inverted(table_.names.size());
  }

  // Classes of names outside K0 that determine each other, and the units
  // restated on classes.
  void build_classes() {
    const std::size_t name_count = table_.names.size();
    std::vector<std::pair<Id, Id>> edges;
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      Id single = kNoId;
      std::size_t outside = 0;
      for (Id name : table_.left[unit]) {
        if (!in_k0_[name]) {
          single = name;
          ++outside;
        }
      }
      if (outside != 1) continue;
      for (Id name : table_.right[unit]) {
        if (!in_k0_[name]) edges.emplace_back(single, name);
      }
    }
    std::sort(edges.begin(), edges.end());
    Rows successors;
    std::size_t next = 0;
    for (Id name = 0; name < name_count; ++name) {
      for (; next < edges.size() && edges[next].first == name; ++next)
        successors.push(edges[next].second);
      successors.end_row();
    }
    std::vector<std::pair<Id, Id>>().swap(edges);
    class_count_ = strong_components(successors, in_k0_, class_of_);

    std::vector<Id> ids;
    std::vector<Id> gained;
    for (Id unit = 0; unit < table_.unit_count(); ++unit) {
      ids.clear();
      for (Id name : table_.left[unit]) {
        if (!in_k0_[name]) ids.push_back(class_of_[name]);
      }
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      gained.clear();
      for (Id name : table_.right[unit]) {
        const Id class_id = class_of_[name];
        if (!in_k0_[name] && !std::binary_search(ids.begin(), ids.end(), class_id)) {
          gained.push_back(class_id);
        }
      }
      // A unit that gains no class (its left side lies in K0 and so it has
      // fired already, or it only links names of one class) is left out.
      if (gained.empty()) ids.clear();
      unit_missing_.push_back(static_cast<Id>(ids.size()));
      for (Id id : ids) class_left_.push(id);
      class_left_.end_row();
      push_sorted_row(class_right_, gained);
    }
    units_of_class_ = class_left_.inverted(class_count_);

    // Each sub-scheme's names once more, ordered by class, so that the names
    // of S in class c are one contiguous range.
    scheme_by_class_ = scheme_names_;
    for (Id scheme = 0; scheme < scheme_names_.size(); ++scheme) {
      auto row = scheme_by_class_.mutable_row(scheme);
      std::sort(row.begin(), row.end(), [&](Id a, Id b) {
        return std::pair(class_of_[a], a) < std::pair(class_of_[b], b);
      });
    }
  }

  bool scheme_holds(Id scheme, Id name) const {
    const auto row = scheme_names_[scheme];
    return std::binary_search(row.begin(), row.end(), name);
  }

  // Sub-schemes that hold the whole left side, found among those of its
  // rarest name; the scan is capped, which only makes the certificate rarer.
  void find_covering_schemes(std::span<const Id> left) {
    covering_.clear();
    Id rarest = left.front();
    for (Id name : left) {
      if (schemes_of_name_[name].size() < schemes_of_name_[rarest].size()) rarest = name;
    }
    constexpr std::size_t kScanLimit = 64;
    const auto candidates = schemes_of_name_[rarest];
    for (std::size_t i = 0; i < candidates.size() && i < kScanLimit; ++i) {
      const Id scheme = candidates[i];
      if (std::all_of(left.begin(), left.end(),
                      [&](Id name) { return scheme_holds(scheme, name); })) {
        covering_.push_back(scheme);
      }
    }
  }

  bool reached(Id name) const { return in_k0_[name] || reached_stamp_[name] == epoch_; }

  Id& scheme_reached(Id scheme) {
    if (scheme_stamp_[scheme] != epoch_) {
      scheme_stamp_[scheme] = epoch_;
      scheme_reached_[scheme] = scheme_k0_count_[scheme];
    }
    return scheme_reached_[scheme];
  }

  bool scheme_done(Id scheme) { return scheme_reached(scheme) == scheme_names_[scheme].size(); }

  static std::uint64_t key(Id scheme, bool is_class, Id id) {
    return (std::uint64_t{scheme} << 32) | (std::uint64_t{is_class} << 31) | id;
  }

  // Enters class c into the closure of sub-scheme S unless it is there.
  void enter(Id scheme, Id class_id) {
    bool created;
    states_.find_or_insert(key(scheme, true, class_id), 0, created);
    if (created) events_.emplace_back(scheme, class_id);
  }

  void reach(Id name) {
    reached_stamp_[name] = epoch_;
    imply(name);
    if (target_stamp_[name] == epoch_) --targets_left_;
    const Id class_id = class_of_[name];
    for (Id scheme : schemes_of_name_[name]) {
      ++scheme_reached(scheme);
      if (class_id != kNoId && !scheme_done(scheme)) enter(scheme, class_id);
    }
  }

  void next_epoch() {
    if (++epoch_ == 0) {
      std::fill(left_stamp_.begin(), left_stamp_.end(), 0);
      std::fill(reached_stamp_.begin(), reached_stamp_.end(), 0);
      std::fill(target_stamp_.begin(), target_stamp_.end(), 0);
      std::fill(scheme_stamp_.begin(), scheme_stamp_.end(), 0);
      std::fill(implied_stamp_.begin(), implied_stamp_.end(), 0);
      std::fill(implied_unit_stamp_.begin(), implied_unit_stamp_.end(), 0);
      epoch_ = 1;
    }
  }

  // Settles by certificates what it can of one unit and marks those names
  // proven; returns false when a name can never be reached.
  bool certify(Id unit) {
    next_epoch();
    const auto left = table_.left[unit];
    for (Id name : left) left_stamp_[name] = epoch_;
    bool covering_known = false;
    const auto right = table_.right[unit];
    for (std::size_t i = 0; i < right.size(); ++i) {
      const Id name = right[i];
      char& proven = proven_[table_.right.offset(unit) + i];
      if (left_stamp_[name] == epoch_) {
        proven = 1;
        continue;
      }
      if (schemes_of_name_[name].empty()) return false;
      // Some sub-scheme holds the name: {} -> name is enforced there.
      if (in_k0_[name] || left.empty()) {
        proven = 1;
        continue;
      }
      if (!covering_known) {
        find_covering_schemes(left);
        covering_known = true;
      }
      proven = std::any_of(covering_.begin(), covering_.end(),
                           [&](Id scheme) { return scheme_holds(scheme, name); });
    }
    return true;
  }

  bool has_unproven(Id unit) const {
    const auto begin = proven_.begin() + table_.right.offset(unit);
    return std::find(begin, begin + table_.right[unit].size(), 0) !=
           begin + table_.right[unit].size();
  }

  // The search for one unit's unproven names; on success they become proven.
  bool search(Id unit) {
    next_epoch();
    const auto right = table_.right[unit];
    char* const proven = proven_.data() + table_.right.offset(unit);
    targets_left_ = 0;
    for (std::size_t i = 0; i < right.size(); ++i) {
      if (!proven[i]) {
        target_stamp_[right[i]] = epoch_;
        ++targets_left_;
      }
    }
    states_.clear();
    events_.clear();
    implied_queue_.clear();
    for (Id name : table_.left[unit]) {
      if (!reached(name)) reach(name);
    }
    // Two searches share R and take turns: the exact one over the closures
    // of the sub-schemes, and the closure of R under the proven dependencies,
    // which can only add names that the exact one would reach too.
    std::size_t head = 0;
    std::size_t implied_head = 0;
    while (head < events_.size() || implied_head < implied_queue_.size()) {
      if (implied_head < implied_queue_.size() && implied_step(implied_queue_[implied_head++]))
        break;
      if (head < events_.size() && scheme_step(events_[head++])) break;
    }
    if (targets_left_ != 0) return false;
    std::fill(proven, proven + right.size(), 1);
    return true;
  }

  // Handles "class c entered the closure of S"; true once every target is in R.
  bool scheme_step(std::pair<Id, Id> event) {
    const auto [scheme, class_id] = event;
    if (scheme_done(scheme)) return false;
    const auto members = scheme_by_class_[scheme];
    auto first = std::lower_bound(members.begin(), members.end(), class_id,
                                  [&](Id name, Id c) { return class_of_[name] < c; });
    for (; first != members.end() && class_of_[*first] == class_id; ++first) {
      if (reached(*first)) continue;
      reach(*first);
      if (targets_left_ == 0) return true;
    }
    for (Id fired : units_of_class_[class_id]) {
      bool created;
      Id& missing =
          states_.find_or_insert(key(scheme, false, fired), unit_missing_[fired], created);
      if (--missing != 0) continue;
      for (Id gained : class_right_[fired]) enter(scheme, gained);
    }
    return false;
  }

  bool implied_held(Id name) const {
    return (in_k0_[name] && !schemes_of_name_[name].empty()) || implied_stamp_[name] == epoch_;
  }

  void imply(Id name) {
    if (implied_held(name)) return;
    implied_stamp_[name] = epoch_;
    implied_queue_.push_back(name);
  }

  // Handles "name entered the closure of R under the proven dependencies".
  bool implied_step(Id name) {
    for (Id unit : units_of_name_[name]) {
      if (implied_unit_stamp_[unit] != epoch_) {
        implied_unit_stamp_[unit] = epoch_;
        implied_missing_[unit] = implied_base_missing_[unit];
      }
      if (--implied_missing_[unit] != 0) continue;
      const auto right = table_.right[unit];
      const char* proven = proven_.data() + table_.right.offset(unit);
      for (std::size_t i = 0; i < right.size(); ++i) {
        if (!proven[i] || implied_held(right[i])) continue;
        // Names outside every sub-scheme are in R only when they are in X,
        // and then they were implied already.
        if (!reached(right[i]) && !schemes_of_name_[right[i]].empty()) {
          reach(right[i]);
          if (targets_left_ == 0) return true;
        }
        imply(right[i]);
      }
    }
    return false;
  }

  InternedTable table_;
  Rows scheme_names_;     // sub-scheme -> name ids, ascending
  Rows scheme_by_class_;  // sub-scheme -> name ids, grouped by class
  Rows schemes_of_name_;  // name -> sub-schemes that hold it
  Rows units_of_name_;    // name -> units whose left side holds it
  std::vector<char> in_k0_;
  std::vector<Id> scheme_k0_count_;

  Id class_count_ = 0;
  std::vector<Id> class_of_;      // name -> class, kNoId for names in K0
  Rows class_left_;               // unit -> classes of its left side outside K0
  Rows class_right_;              // unit -> classes of its right side outside K0
  std::vector<Id> unit_missing_;  // unit -> size of its class_left_ row
  Rows units_of_class_;

  // State of one unit's test, valid where stamped with the current epoch.
  Id epoch_ = 0;
  std::vector<Id> left_stamp_;
  std::vector<Id> reached_stamp_;
  std::vector<Id> target_stamp_;
  std::vector<Id> scheme_stamp_;
  std::vector<Id> scheme_reached_;
  Id targets_left_ = 0;
  std::vector<Id> covering_;
  CounterMap states_;  // (S, unit) -> missing classes; (S, class) -> entered
  std::vector<std::pair<Id, Id>> events_;

  // The closure of R under the dependencies proven so far.
  std::vector<char> proven_;  // parallel to the values of table_.right
  std::vector<Id> implied_stamp_;
  std::vector<Id> implied_unit_stamp_;
  std::vector<Id> implied_missing_;
  std::vector<Id> implied_base_missing_;  // unit -> left names not held from the start
  std::vector<Id> implied_queue_;
};

}  // namespace

AttributeSet attribute_closure(const DependencyTable& table, const AttributeSet& start) {
  const InternedTable interned(table);
  std::vector<char> held(interned.names.size(), 0);
  for (std::string_view name : start) {
    const Id id = interned.names.find(name);
    if (id != kNoId) held[id] = 1;
  }
  close_linear(interned.left, interned.right, interned.left.inverted(interned.names.size()), held);
  // Inserted in ascending order, each name is an append to the set.
  std::vector<std::string_view> names;
  for (Id id = 0; id < held.size(); ++id) {
    if (held[id]) names.push_back(interned.names.name(id));
  }
  std::sort(names.begin(), names.end());
  AttributeSet derived;
  for (std::string_view name : names) derived.insert(name);
  return attribute_union(start, derived);
}

bool preserves_dependencies(const Decomposition& decomposition, const DependencyTable& table) {
  if (table.empty()) return true;
  return PreservationEngine(decomposition, table).preserves_all();
}

}  // namespace fdpreserve
