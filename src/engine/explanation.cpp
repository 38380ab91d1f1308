#include "engine/explanation.h"

// The accounts over dense ids. The search that finds a derivation also
// settles the verdict, so the engine is not run a second time: a search that
// stops short of a right side has reached its final R.
//
// Certificates first: Y ⊆ X, or one sub-scheme holds X ∪ Y, looked for among
// the sub-schemes of the rarest name of X ∪ Y (the first in decomposition
// order wins). The other dependencies of one left side X share one search.
//
// The search grows the reached set R from X with a worklist. A name entering
// R is handed to every sub-scheme S that holds it; S keeps its own closure
// under the whole table of the names handed to it so far, grown only as
// they grow, so no closure is ever recomputed. The closure grows by classes
// (names that determine each other, as around a ring), and a left side
// watches one class at a time, rarest first, so each left side is read at
// most once per S in a search. Closure events share the queue with the
// hand-offs, first in, first out, so a closure that runs long (one looking
// for a name it can never derive) does not hold up a search that finds its
// right side elsewhere. The names of S that an event adds to that closure
// and R lacks are one step: S, the names handed to S (whose closure it is),
// the names added. S is left alone once its derivable names are all in R.
// K0 = closure({}) lies in every closure: its names count as held from the
// start, and a sub-scheme holding some of them adds them in a first step
// from no names.
//
// A search stops once every right side it serves is in R; otherwise it runs
// until the queue is empty, and then R is final. A derivation is then read
// back from the right side: each needed name leads to the one step that
// added it, latest step first, and that step's starting names become needed
// in turn. The work of reading it back is that of the steps it lists.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string_view>
#include <utility>

#include "engine/explanation_limits.h"
#include "engine/linear_closure.h"
#include "support/id_rows.h"
#include "support/key_map.h"
#include "support/returned_memory.h"
#include "support/run_seed.h"
#include "support/stamped.h"
#include "support/strong_components.h"

namespace fdpreserve {

namespace {

using analysis::Epoch;
using analysis::Id;
using analysis::KeyMap;
using analysis::KeySet;
using analysis::kNoId;
using analysis::Rows;
using analysis::StampedArray;

std::uint64_t pair_key(Id high, Id low) { return std::uint64_t{high} << 32 | low; }

class Explainer {
 public:
  // `release` is called once the containers are read: nothing later needs
  // them, and what follows is most of the memory.
  Explainer(const Decomposition& decomposition, const DependencyTable& table,
            std::size_t light_schemes, const std::function<void()>& release = nullptr)
      : light_schemes_(light_schemes),
        seed_(analysis::draw_run_seed()),
        interned_(table, seed_),
        held_(seed_.k0 ^ 0x9e3779b97f4a7c15u),
        progress_(seed_.k1 ^ 0xc2b2ae3d27d4eb4fu),
        watches_(seed_.k0 ^ seed_.k1) {
    std::vector<Id> ids;
    for (const Dependency& dependency : table) {
      for (std::string_view name : dependency.right) rights_.push(interned_.names.find(name));
      rights_.end_row();
    }
    for (const AttributeSet& scheme : decomposition) {
      ids.clear();
      for (std::string_view name : scheme) ids.push_back(interned_.names.intern(name));
      schemes_.push_sorted_row(ids);
    }
    if (release) release();
    const std::size_t name_count = interned_.names.size();
    schemes_of_name_ = schemes_.inverted(name_count);
    in_empty_closure_.assign(name_count, 0);
    analysis::close_linear(interned_.left, interned_.right, interned_.left.inverted(name_count),
                           in_empty_closure_);
    build_classes(name_count);
    for (std::size_t scheme = 0; scheme < schemes_.size(); ++scheme) {
      for (Id name : schemes_[scheme]) {
        if (in_empty_closure_[name]) empty_closure_schemes_.push_back(static_cast<Id>(scheme));
      }
    }
    derivable_.assign(name_count, 0);
    for (Id name : interned_.right.values()) derivable_[name] = 1;
    for (std::size_t scheme = 0; scheme < schemes_.size(); ++scheme) {
      Id count = 0;
      for (Id name : schemes_[scheme]) count += derivable_[name];
      derivable_count_.push_back(count);
    }
    empty_closure_schemes_.erase(
        std::unique(empty_closure_schemes_.begin(), empty_closure_schemes_.end()),
        empty_closure_schemes_.end());
    build_reach_order();
    opened_.resize(schemes_.size());
    reached_.resize(name_count);
    added_by_.resize(name_count);
    needed_.resize(name_count);
    in_unit_.resize(name_count);
    last_handoff_.resize(schemes_.size());
    covered_.resize(schemes_.size());
    reach_cursor_.resize(schemes_.size());
  }

  // Calls take(position, account) for every dependency, in table order.
  void accounts(const AccountSink& take) {
    std::vector<DependencyAccount> result;  // those of one unit
    std::vector<std::size_t> searched;
    for (std::size_t unit = 0; unit < interned_.unit_count(); ++unit) {
      const std::size_t first = interned_.first_dependency[unit];
      const std::size_t end =
          unit + 1 < interned_.unit_count() ? interned_.first_dependency[unit + 1] : rights_.size();
      result.assign(end - first, DependencyAccount());
      epoch_.advance();
      for (Id name : interned_.left[unit]) in_unit_.mark(name);
      searched.clear();
      for (std::size_t position = first; position < end; ++position) {
        DependencyAccount& account = result[position - first];
        const auto right = rights_[position];
        account.preserved = true;
        if (std::all_of(right.begin(), right.end(), [&](Id name) { return in_unit_.has(name); }))
          continue;
        account.holding_scheme = holding_scheme(interned_.left[unit], right);
        if (!account.holding_scheme) searched.push_back(position);
      }
      if (!searched.empty()) search_unit(unit, first, searched, result);
      for (std::size_t position = first; position < end; ++position)
        take(position, std::move(result[position - first]));
    }
  }

  void scheme_names(std::size_t position, std::vector<std::string_view>& names) {
    names_in_order(schemes_[position], names);
  }
  void left_names(std::size_t position, std::vector<std::string_view>& names) {
    const auto& firsts = interned_.first_dependency;
    const auto unit = std::upper_bound(firsts.begin(), firsts.end(), position) - firsts.begin() - 1;
    names_in_order(interned_.left[static_cast<std::size_t>(unit)], names);
  }
  void right_names(std::size_t position, std::vector<std::string_view>& names) {
    names_in_order(rights_[position], names);
  }

 private:
  // The search from the left side of `unit` that serves the dependencies
  // at `searched`, and their accounts; result[i] is that of the dependency
  // at first + i.
  void search_unit(std::size_t unit, std::size_t first, const std::vector<std::size_t>& searched,
                   std::vector<DependencyAccount>& result) {
    // The names that the search must reach before it may stop.
    std::size_t targets = 0;
    for (std::size_t position : searched) {
      for (Id name : rights_[position]) {
        if (!in_unit_.has(name) && !needed_.has(name)) {
          needed_.mark(name);
          ++targets;
        }
      }
    }
    search(interned_.left[unit], targets);
    for (std::size_t position : searched) {
      DependencyAccount& account = result[position - first];
      const auto right = rights_[position];
      account.preserved =
          std::all_of(right.begin(), right.end(), [&](Id name) { return reached_.has(name); });
      if (account.preserved) {
        account.steps = derivation(right);
      } else {
        account.reached = reached_set(interned_.left[unit]);
        std::vector<Id> missing;
        for (Id name : right) {
          if (!reached_.has(name)) missing.push_back(name);
        }
        account.missing = attribute_set(missing);
      }
    }
  }

  // Classes: names outside K0 that determine each other through left sides
  // with one name outside K0 (a ring A1 -> A2 -> ... -> A1 is one class).
  // They enter a closure together, so a closure grows by classes, and a
  // ring costs one event, not one per name.
  void build_classes(std::size_t name_count) {
    const Id class_count = analysis::name_classes(interned_.left, interned_.right, name_count,
                                                  in_empty_closure_, class_of_);
    std::vector<Id> ids;
    auto classes_of = [&](std::span<const Id> names, Rows& rows) {
      ids.clear();
      for (Id name : names) {
        if (!in_empty_closure_[name]) ids.push_back(class_of_[name]);
      }
      rows.push_sorted_row(ids);
    };
    for (std::size_t unit = 0; unit < interned_.unit_count(); ++unit) {
      classes_of(interned_.left[unit], left_classes_);
      classes_of(interned_.right[unit], right_classes_);
    }
    std::vector<Id> uses(class_count, 0);
    for (Id klass : left_classes_.values()) ++uses[klass];
    std::vector<std::pair<Id, Id>> first;
    for (std::size_t unit = 0; unit < interned_.unit_count(); ++unit) {
      const auto row = left_classes_.mutable_row(unit);
      std::sort(row.begin(), row.end(),
                [&](Id a, Id b) { return uses[a] != uses[b] ? uses[a] < uses[b] : a < b; });
      if (!row.empty()) first.push_back({row.front(), static_cast<Id>(unit)});
    }
    std::sort(first.begin(), first.end());
    first_watchers_ = Rows::from_sorted_edges(first, class_count);
    // Each sub-scheme's names ordered by class, K0 (no class) last.
    for (std::size_t scheme = 0; scheme < schemes_.size(); ++scheme) {
      ids.assign(schemes_[scheme].begin(), schemes_[scheme].end());
      std::sort(ids.begin(), ids.end(), [&](Id a, Id b) {
        return class_of_[a] != class_of_[b] ? class_of_[a] < class_of_[b] : a < b;
      });
      for (Id name : ids) scheme_by_class_.push(name);
      scheme_by_class_.end_row();
    }
  }

  // Which classes a class can lead to: components of the graph of every
  // left side, from each of its classes to each class of its right side,
  // numbered so that a class leads only to classes numbered as high or
  // lower. With each sub-scheme's derivable names in that order, lowest
  // first, a closure event of a class numbered below every name of the
  // sub-scheme that R lacks can add none of them, now or later (see
  // may_add).
  void build_reach_order() {
    const std::size_t class_count = first_watchers_.size();
    const std::size_t unit_count = interned_.unit_count();
    {
      std::vector<std::pair<Id, Id>> edges;
      edges.reserve(left_classes_.values().size() + right_classes_.values().size());
      for (std::size_t unit = 0; unit < unit_count; ++unit) {
        const Id node = static_cast<Id>(class_count + unit);
        for (Id klass : left_classes_[unit]) edges.emplace_back(klass, node);
        for (Id klass : right_classes_[unit]) edges.emplace_back(node, klass);
      }
      std::sort(edges.begin(), edges.end());
      const Rows successors = Rows::from_sorted_edges(edges, class_count + unit_count);
      std::vector<std::pair<Id, Id>>().swap(edges);
      std::vector<Id> component;
      analysis::strong_components(successors, {}, component);
      component.resize(class_count);
      reach_of_class_ = std::move(component);
    }
    std::vector<Id> ids;
    for (std::size_t scheme = 0; scheme < schemes_.size(); ++scheme) {
      ids.clear();
      for (Id name : schemes_[scheme]) {
        if (class_of_[name] != kNoId && derivable_[name]) ids.push_back(name);
      }
      std::sort(ids.begin(), ids.end(), [&](Id a, Id b) {
        return reach_of_class_[class_of_[a]] < reach_of_class_[class_of_[b]];
      });
      for (Id name : ids) scheme_by_reach_.push(name);
      scheme_by_reach_.end_row();
    }
  }

  // False when the closure of `scheme` growing from `klass` can add no name
  // of the scheme to R: every name it could lead to lies outside the scheme
  // or in R. As R only grows in a search, that stays so; skipping the event
  // then changes nothing but the work. On a chain that leaves a sub-scheme
  // for good, such as A1 -> B2 -> A2 -> B3 ..., the closure of A1 in {A1,
  // B1} stops at once instead of running the whole chain.
  bool may_add(Id scheme, Id klass) {
    const auto row = scheme_by_reach_[scheme];
    Id& at = reach_cursor_.at(scheme);
    while (at < row.size() && reached_.has(row[at])) ++at;
    return at < row.size() && reach_of_class_[class_of_[row[at]]] <= reach_of_class_[klass];
  }

  struct Step {
    Id scheme;
    Id last_handoff;  // the latest name handed to the scheme, in handoffs_
    Id added_begin;   // the names added, in added_
    Id added_end;
  };
  struct Handoff {
    Id name;
    Id previous;  // the one before it to the same scheme
  };

  bool scheme_holds(Id scheme, Id name) const {
    const auto row = schemes_[scheme];
    return std::binary_search(row.begin(), row.end(), name);
  }

  std::optional<std::size_t> holding_scheme(std::span<const Id> left,
                                            std::span<const Id> right) const {
    Id rarest = right.front();
    auto count = [&](Id name) { return schemes_of_name_[name].size(); };
    for (Id name : left) rarest = count(name) < count(rarest) ? name : rarest;
    for (Id name : right) rarest = count(name) < count(rarest) ? name : rarest;
    for (Id scheme : schemes_of_name_[rarest]) {
      auto held = [&](Id name) { return scheme_holds(scheme, name); };
      if (std::all_of(left.begin(), left.end(), held) &&
          std::all_of(right.begin(), right.end(), held))
        return scheme;
    }
    return std::nullopt;
  }

  // Grows R from `left` until its `targets` needed names are reached, or
  // else to the final R. Names in few sub-schemes are handed out first; a
  // name in many is handed round-robin, one sub-scheme at a time, only while
  // no other hand-off waits, and a sub-scheme gets the reached names of that
  // kind it holds when it is first handed another name. So a key name
  // shared by every sub-scheme delays no search that does not need it.
  void search(std::span<const Id> left, std::size_t targets) {
    held_.clear();
    progress_.clear();
    watches_.clear();
    watch_pool_.clear();
    steps_.clear();
    added_.clear();
    handoffs_.clear();
    light_.clear();
    heavy_.clear();
    auto enter = [&](Id name, Id step) {
      if (!reached_.has(name)) mark_reached(name);
      added_by_.at(name) = step;
      if (needed_.has(name)) --targets;
      if (in_empty_closure_[name]) return;
      if (heavy(name)) {
        heavy_.push_back({name, 0});
        return;
      }
      for (Id scheme : schemes_of_name_[name]) light_.push_back({scheme, name, kHandOff});
    };
    // The names that one event added to R are one step of its sub-scheme.
    auto finish = [&](Id scheme, Id begin) {
      if (added_.size() == begin) return;
      const Id step = static_cast<Id>(steps_.size());
      steps_.push_back({scheme, last_handoff_.get(scheme), begin, static_cast<Id>(added_.size())});
      for (Id i = begin; i < added_.size(); ++i) enter(added_[i], step);
    };
    auto hand = [&](Id scheme, Id name) {
      const Id begin = static_cast<Id>(added_.size());
      if (!enter_class(scheme, class_of_[name])) return;
      handoffs_.push_back({name, last_handoff_.get(scheme)});
      last_handoff_.at(scheme) = static_cast<Id>(handoffs_.size() - 1);
      finish(scheme, begin);
    };
    auto hand_light = [&](Id scheme, Id name) {
      if (done(scheme)) return;
      if (!opened_.has(scheme)) {
        opened_.mark(scheme);
        for (Id held : schemes_[scheme]) {
          if (heavy(held) && reached_.has(held) && !in_empty_closure_[held] && !done(scheme))
            hand(scheme, held);
        }
      }
      if (!done(scheme)) hand(scheme, name);
    };
    for (Id name : left) enter(name, kNoId);
    // The names of K0 that some sub-scheme holds, each added by the first.
    for (Id scheme : empty_closure_schemes_) {
      const Id begin = static_cast<Id>(added_.size());
      for (Id name : schemes_[scheme]) {
        if (in_empty_closure_[name] && !reached_.has(name)) {
          mark_reached(name);
          added_.push_back(name);
        }
      }
      if (added_.size() == begin) continue;
      const Id step = static_cast<Id>(steps_.size());
      steps_.push_back({scheme, kNoId, begin, static_cast<Id>(added_.size())});
      for (Id i = begin; i < added_.size(); ++i) enter(added_[i], step);
    }
    std::size_t light_head = 0;
    std::size_t heavy_head = 0;
    while (targets != 0) {
      if (light_head < light_.size()) {
        const Event event = light_[light_head++];
        if (event.kind == kHandOff) {
          hand_light(event.scheme, event.value);
        } else if (!done(event.scheme) && may_add(event.scheme, event.value)) {
          const Id begin = static_cast<Id>(added_.size());
          grow_closure(event.scheme, event.value);
          finish(event.scheme, begin);
        }
      } else if (heavy_head < heavy_.size()) {
        const auto [name, cursor] = heavy_[heavy_head++];
        const auto schemes = schemes_of_name_[name];
        if (cursor + 1 < schemes.size()) heavy_.push_back({name, cursor + 1});
        if (!done(schemes[cursor])) hand(schemes[cursor], name);
      } else {
        break;
      }
    }
  }

  bool heavy(Id name) const { return schemes_of_name_[name].size() > light_schemes_; }

  void mark_reached(Id name) {
    reached_.mark(name);
    if (!derivable_[name]) return;
    for (Id scheme : schemes_of_name_[name]) ++covered_.at(scheme);
  }

  // A sub-scheme whose derivable names are all in R can add nothing more:
  // its closure is left where it stands. On a ring this stops each closure
  // at the next name instead of running it around the whole ring.
  bool done(Id scheme) const { return covered_.get(scheme) == derivable_count_[scheme]; }

  // One event of the closure of `scheme`: the left sides waiting for
  // `klass`, which has just entered it, look at their next class.
  void grow_closure(Id scheme, Id klass) {
    for (Id unit : first_watchers_[klass]) visit(scheme, unit);
    for (Id at = watches_.find(pair_key(scheme, klass)); at != kNoId; at = watch_pool_[at].next)
      visit(scheme, watch_pool_[at].unit);
  }

  // Adds `klass` to the closure of `scheme`, and the names of the scheme
  // in it that R lacks to added_; its event joins the queue. False when the
  // closure held it already.
  bool enter_class(Id scheme, Id klass) {
    if (!held_.insert(pair_key(scheme, klass))) return false;
    const auto row = scheme_by_class_[scheme];
    auto member = std::lower_bound(row.begin(), row.end(), klass,
                                   [&](Id name, Id value) { return class_of_[name] < value; });
    for (; member != row.end() && class_of_[*member] == klass; ++member) {
      if (reached_.has(*member)) continue;
      mark_reached(*member);  // once; enter() follows the step
      added_.push_back(*member);
    }
    light_.push_back({scheme, klass, kClassEvent});
    return true;
  }

  // A left side watches one of its classes at a time, rarest first: a class
  // that many left sides share is looked at only by those that wait for it.
  void visit(Id scheme, Id unit) {
    const auto left = left_classes_[unit];
    bool fresh = false;
    Id& position = progress_.find_or_insert(pair_key(scheme, unit), 0, fresh);
    Id next = position;
    while (next < left.size() && held_.contains(pair_key(scheme, left[next]))) ++next;
    position = next;
    if (next < left.size()) {
      bool created = false;
      Id& head = watches_.find_or_insert(pair_key(scheme, left[next]), kNoId, created);
      watch_pool_.push_back({unit, head});
      head = static_cast<Id>(watch_pool_.size() - 1);
      return;
    }
    for (Id klass : right_classes_[unit]) enter_class(scheme, klass);
  }

  // The steps that lead to `right`, in search order: each needed name leads
  // to the step that added it, and that step's starting names are needed.
  std::vector<DerivationStep> derivation(std::span<const Id> right) {
    walk_epoch_.advance();
    if (kept_size_ < steps_.size()) {
      kept_size_ = std::max(steps_.size(), 2 * kept_size_);
      kept_.resize(kept_size_);
    }
    std::priority_queue<Id> pending;  // latest step first
    auto need = [&](Id name) {
      const Id step = added_by_.get(name);
      if (step == kNoId || kept_.has(step)) return;
      kept_.mark(step);
      pending.push(step);
    };
    for (Id name : right) need(name);
    // Kept steps of one sub-scheme from the same handed names, one after
    // the other, are one step: the events of one closure.
    std::vector<DerivationStep> steps;
    std::vector<Id> from;
    std::vector<Id> added;
    Id scheme = kNoId;
    Id last_handoff = kNoId;
    auto flush = [&] {
      if (scheme == kNoId) return;
      steps.push_back({scheme, attribute_set(from), attribute_set(added)});
      added.clear();
    };
    while (!pending.empty()) {
      const Step& step = steps_[pending.top()];
      pending.pop();
      if (step.scheme != scheme || step.last_handoff != last_handoff) {
        flush();
        scheme = step.scheme;
        last_handoff = step.last_handoff;
        from.clear();
        for (Id at = step.last_handoff; at != kNoId; at = handoffs_[at].previous)
          from.push_back(handoffs_[at].name);
        for (Id name : from) need(name);
      }
      added.insert(added.end(), added_.begin() + step.added_begin, added_.begin() + step.added_end);
    }
    flush();
    std::reverse(steps.begin(), steps.end());
    return steps;
  }

  // The names of `ids` in name order: ids are ranked by name once, so
  // that the many rows written are ordered by their ranks, not their bytes.
  void names_in_order(std::span<const Id> ids, std::vector<std::string_view>& names) {
    if (name_rank_.empty()) {
      std::vector<Id> by_name(interned_.names.size());
      for (Id id = 0; id < by_name.size(); ++id) by_name[id] = id;
      std::sort(by_name.begin(), by_name.end(),
                [&](Id a, Id b) { return interned_.names.name(a) < interned_.names.name(b); });
      name_rank_.resize(by_name.size());
      for (Id rank = 0; rank < by_name.size(); ++rank) name_rank_[by_name[rank]] = rank;
    }
    ordered_.assign(ids.begin(), ids.end());
    std::sort(ordered_.begin(), ordered_.end(),
              [&](Id a, Id b) { return name_rank_[a] < name_rank_[b]; });
    names.clear();
    for (Id id : ordered_) names.push_back(interned_.names.name(id));
  }

  AttributeSet reached_set(std::span<const Id> left) const {
    std::vector<Id> names(left.begin(), left.end());
    names.insert(names.end(), added_.begin(), added_.end());
    return attribute_set(names);
  }

  AttributeSet attribute_set(const std::vector<Id>& ids) const {
    std::vector<std::string_view> names;
    names.reserve(ids.size());
    for (Id id : ids) names.push_back(interned_.names.name(id));
    std::sort(names.begin(), names.end());
    AttributeSet set;
    for (std::string_view name : names) set.insert(name);
    return set;
  }

  std::size_t light_schemes_;
  analysis::RunSeed seed_;
  analysis::InternedTable interned_;
  Rows rights_;  // per dependency, in table order
  Rows schemes_;
  Rows schemes_of_name_;
  std::vector<char> in_empty_closure_;
  std::vector<Id> empty_closure_schemes_;
  std::vector<Id> class_of_;  // kNoId in K0
  Rows left_classes_;         // per unit, rarest first
  Rows right_classes_;
  Rows first_watchers_;              // class -> the units that watch it first
  Rows scheme_by_class_;             // per sub-scheme, its names ordered by class
  std::vector<Id> reach_of_class_;   // see build_reach_order
  Rows scheme_by_reach_;             // per sub-scheme, derivable names, lowest reach first
  std::vector<char> derivable_;      // in some right side
  std::vector<Id> derivable_count_;  // per sub-scheme

  // One epoch per unit for the search, one per derivation read back.
  Epoch epoch_;
  StampedArray<char> reached_{epoch_, 0};
  StampedArray<Id> added_by_{epoch_, 0, kNoId};
  StampedArray<char> needed_{epoch_, 0};
  StampedArray<char> in_unit_{epoch_, 0};
  StampedArray<Id> last_handoff_{epoch_, 0, kNoId};
  StampedArray<Id> covered_{epoch_, 0};       // derivable names of a sub-scheme in R
  StampedArray<Id> reach_cursor_{epoch_, 0};  // in scheme_by_reach_, before it all in R
  Epoch walk_epoch_;
  StampedArray<char> kept_{walk_epoch_, 0};  // per step
  std::size_t kept_size_ = 0;
  StampedArray<char> opened_{epoch_, 0};  // handed its reached heavy names
  // Per search, keyed by (sub-scheme, class) or (sub-scheme, unit).
  KeySet held_;      // the classes in the closure of a sub-scheme
  KeyMap progress_;  // the position a left side watches
  KeyMap watches_;   // the first of the left sides that watch a class
  struct Watch {
    Id unit;
    Id next;
  };
  std::vector<Watch> watch_pool_;
  std::vector<Step> steps_;
  std::vector<Id> added_;
  std::vector<Handoff> handoffs_;
  enum Kind : Id { kHandOff, kClassEvent };
  struct Event {
    Id scheme;
    Id value;  // the name handed, or the class that entered the closure
    Kind kind;
  };
  // Hand-offs of names in few sub-schemes and closure events, first in,
  // first out: every closure advances one event at a time, so a closure
  // that runs long delays no search that finds its target elsewhere.
  std::vector<Event> light_;
  std::vector<std::pair<Id, Id>> heavy_;  // (name, next sub-scheme) round-robin

  // For the rows written after the accounts.
  std::vector<Id> name_rank_;  // per name, its place in name order
  std::vector<Id> ordered_;
};

}  // namespace

struct RunExplanation::State {
  State(const Decomposition& decomposition, const DependencyTable& table,
        const std::function<void()>& release)
      : explainer(decomposition, table, analysis::kLightSchemes, release) {}
  Explainer explainer;
};

std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table) {
  return analysis::explain_preservation(decomposition, table, analysis::kLightSchemes);
}

RunExplanation::RunExplanation(Decomposition& decomposition, DependencyTable& table) {
  // The containers were built on the run's intake thread, in memory that
  // the explanation, on another thread, does not reuse: their pages go back
  // to the system.
  const auto release = [&] {
    decomposition = Decomposition();
    table = DependencyTable();
    analysis::return_freed_memory();
  };
  if (table.empty()) {
    release();
    return;
  }
  state_ = std::make_unique<State>(decomposition, table, release);
}

RunExplanation::~RunExplanation() = default;

void RunExplanation::accounts(const AccountSink& take) {
  if (state_) state_->explainer.accounts(take);
}

void RunExplanation::scheme_names(std::size_t position, std::vector<std::string_view>& names) {
  state_->explainer.scheme_names(position, names);
}

void RunExplanation::left_names(std::size_t position, std::vector<std::string_view>& names) {
  state_->explainer.left_names(position, names);
}

void RunExplanation::right_names(std::size_t position, std::vector<std::string_view>& names) {
  state_->explainer.right_names(position, names);
}

namespace analysis {

std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table,
                                                    std::size_t light_schemes) {
  std::vector<DependencyAccount> accounts;
  if (table.empty()) return accounts;
  accounts.reserve(table.size());
  Explainer(decomposition, table, light_schemes)
      .accounts([&](std::size_t, DependencyAccount&& account) {
        accounts.push_back(std::move(account));
      });
  return accounts;
}

}  // namespace analysis

}  // namespace fdpreserve
