#include "analysis/explanation.h"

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
// under the whole table of the names handed to it so far, grown by
// Beeri and Bernstein's counters (a counter per left side and S), so no
// closure is ever recomputed: each left side is counted down at most once
// per name and S in a search. The names of S that a hand-off adds to that
// closure and R lacks are one step: S, the names handed to S (whose closure
// it is), the names added. K0 = closure({}) lies in every closure: its
// names count as held from the start, and a sub-scheme holding some of them
// adds them in a first step from no names.
//
// A search stops once every right side it serves is in R; otherwise it runs
// until the queue is empty, and then R is final. A derivation is then read back from the right
// side: each needed name leads to the one step that added it, latest step
// first, and that step's starting names become needed in turn. The work of
// reading it back is that of the steps it lists.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <queue>
#include <span>
#include <string_view>
#include <utility>

#include "analysis/id_rows.h"
#include "analysis/key_map.h"
#include "analysis/linear_closure.h"
#include "analysis/run_seed.h"
#include "analysis/stamped.h"

namespace fdpreserve {

namespace {

using analysis::Epoch;
using analysis::Id;
using analysis::KeyMap;
using analysis::kNoId;
using analysis::Rows;
using analysis::StampedArray;

std::uint64_t pair_key(Id high, Id low) { return std::uint64_t{high} << 32 | low; }

class Explainer {
 public:
  Explainer(const Decomposition& decomposition, const DependencyTable& table)
      : seed_(analysis::draw_run_seed()),
        interned_(table, seed_),
        held_(seed_.k0 ^ 0x9e3779b97f4a7c15u),
        counters_(seed_.k1 ^ 0xc2b2ae3d27d4eb4fu) {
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
    const std::size_t name_count = interned_.names.size();
    schemes_of_name_ = schemes_.inverted(name_count);
    units_of_name_ = interned_.left.inverted(name_count);
    in_empty_closure_.assign(name_count, 0);
    analysis::close_linear(interned_.left, interned_.right, units_of_name_, in_empty_closure_);
    // A left side counts down only its names outside K0.
    for (std::size_t unit = 0; unit < interned_.unit_count(); ++unit) {
      Id outside = 0;
      for (Id name : interned_.left[unit]) outside += in_empty_closure_[name] ? 0 : 1;
      outside_empty_closure_.push_back(outside);
    }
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
    reached_.resize(name_count);
    added_by_.resize(name_count);
    needed_.resize(name_count);
    in_unit_.resize(name_count);
    last_handoff_.resize(schemes_.size());
    covered_.resize(schemes_.size());
  }

  std::vector<DependencyAccount> accounts(const DependencyTable& table) {
    std::vector<DependencyAccount> result(table.size());
    std::vector<std::size_t> searched;
    for (std::size_t unit = 0; unit < interned_.unit_count(); ++unit) {
      const std::size_t first = interned_.first_dependency[unit];
      const std::size_t end =
          unit + 1 < interned_.unit_count() ? interned_.first_dependency[unit + 1] : result.size();
      epoch_.advance();
      for (Id name : interned_.left[unit]) in_unit_.mark(name);
      searched.clear();
      for (std::size_t position = first; position < end; ++position) {
        DependencyAccount& account = result[position];
        const auto right = rights_[position];
        account.preserved = true;
        if (std::all_of(right.begin(), right.end(), [&](Id name) { return in_unit_.has(name); }))
          continue;
        account.holding_scheme = holding_scheme(interned_.left[unit], right);
        if (!account.holding_scheme) searched.push_back(position);
      }
      if (searched.empty()) continue;
      // The names that the search must reach before it may stop.
      std::size_t targets = 0;
      for (std::size_t position : searched) {
        const auto right = rights_[position];
        for (Id name : right) {
          if (!in_unit_.has(name) && !needed_.has(name)) {
            needed_.mark(name);
            ++targets;
          }
        }
      }
      search(interned_.left[unit], targets);
      for (std::size_t position : searched) {
        DependencyAccount& account = result[position];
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
    return result;
  }

 private:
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
  // else to the final R.
  void search(std::span<const Id> left, std::size_t targets) {
    held_.clear();
    counters_.clear();
    steps_.clear();
    added_.clear();
    handoffs_.clear();
    queue_.clear();
    auto enter = [&](Id name, Id step) {
      if (!reached_.has(name)) mark_reached(name);
      added_by_.at(name) = step;
      if (needed_.has(name)) --targets;
      if (in_empty_closure_[name]) return;
      for (Id scheme : schemes_of_name_[name]) queue_.push_back({scheme, name});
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
    for (std::size_t head = 0; head < queue_.size() && targets != 0; ++head) {
      const auto [scheme, name] = queue_[head];
      const Id begin = static_cast<Id>(added_.size());
      if (done(scheme) || !grow_closure(scheme, name)) continue;
      handoffs_.push_back({name, last_handoff_.get(scheme)});
      last_handoff_.at(scheme) = static_cast<Id>(handoffs_.size() - 1);
      if (added_.size() == begin) continue;
      const Id step = static_cast<Id>(steps_.size());
      steps_.push_back({scheme, last_handoff_.get(scheme), begin, static_cast<Id>(added_.size())});
      for (Id i = begin; i < added_.size(); ++i) enter(added_[i], step);
    }
  }

  void mark_reached(Id name) {
    reached_.mark(name);
    if (!derivable_[name]) return;
    for (Id scheme : schemes_of_name_[name]) ++covered_.at(scheme);
  }

  // A sub-scheme whose derivable names are all in R can add nothing more:
  // its closure is left where it stands. On a ring this stops each closure
  // at the next name instead of running it around the whole ring.
  bool done(Id scheme) const { return covered_.get(scheme) == derivable_count_[scheme]; }

  // Adds `name` to the closure of `scheme`; the names of the scheme that
  // enter that closure and R lacks go to added_. False when the closure
  // held `name` already.
  bool grow_closure(Id scheme, Id name) {
    bool created = false;
    held_.find_or_insert(pair_key(scheme, name), 1, created);
    if (!created) return false;
    pending_.clear();
    pending_.push_back(name);
    while (!pending_.empty() && !done(scheme)) {
      const Id next = pending_.back();
      pending_.pop_back();
      for (Id unit : units_of_name_[next]) {
        bool fresh = false;
        Id& missing =
            counters_.find_or_insert(pair_key(scheme, unit), outside_empty_closure_[unit], fresh);
        if (--missing != 0) continue;
        for (Id derived : interned_.right[unit]) {
          if (in_empty_closure_[derived]) continue;
          bool new_name = false;
          held_.find_or_insert(pair_key(scheme, derived), 1, new_name);
          if (!new_name) continue;
          pending_.push_back(derived);
          if (!reached_.has(derived) && scheme_holds(scheme, derived)) {
            mark_reached(derived);  // once; enter() follows the step
            added_.push_back(derived);
          }
        }
      }
    }
    return true;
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
    std::vector<DerivationStep> steps;
    std::vector<Id> from;
    while (!pending.empty()) {
      const Step& step = steps_[pending.top()];
      pending.pop();
      from.clear();
      for (Id at = step.last_handoff; at != kNoId; at = handoffs_[at].previous)
        from.push_back(handoffs_[at].name);
      for (Id name : from) need(name);
      const std::vector<Id> added(added_.begin() + step.added_begin,
                                  added_.begin() + step.added_end);
      steps.push_back({step.scheme, attribute_set(from), attribute_set(added)});
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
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

  analysis::RunSeed seed_;
  analysis::InternedTable interned_;
  Rows rights_;  // per dependency, in table order
  Rows schemes_;
  Rows schemes_of_name_;
  Rows units_of_name_;
  std::vector<char> in_empty_closure_;
  std::vector<Id> outside_empty_closure_;
  std::vector<Id> empty_closure_schemes_;
  std::vector<char> derivable_;      // in some right side
  std::vector<Id> derivable_count_;  // per sub-scheme

  // One epoch per unit for the search, one per derivation read back.
  Epoch epoch_;
  StampedArray<char> reached_{epoch_, 0};
  StampedArray<Id> added_by_{epoch_, 0, kNoId};
  StampedArray<char> needed_{epoch_, 0};
  StampedArray<char> in_unit_{epoch_, 0};
  StampedArray<Id> last_handoff_{epoch_, 0, kNoId};
  StampedArray<Id> covered_{epoch_, 0};  // derivable names of a sub-scheme in R
  Epoch walk_epoch_;
  StampedArray<char> kept_{walk_epoch_, 0};  // per step
  std::size_t kept_size_ = 0;
  KeyMap held_;
  KeyMap counters_;
  std::vector<Step> steps_;
  std::vector<Id> added_;
  std::vector<Handoff> handoffs_;
  std::vector<std::pair<Id, Id>> queue_;
  std::vector<Id> pending_;
};

}  // namespace

std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table) {
  if (table.empty()) return {};
  return Explainer(decomposition, table).accounts(table);
}

}  // namespace fdpreserve
