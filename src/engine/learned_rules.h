// Learning: rules learned from the searches that ran, for the implied
// closure of the searches after them.
#ifndef FDPRESERVE_ENGINE_LEARNED_RULES_H_
#define FDPRESERVE_ENGINE_LEARNED_RULES_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/preservation_engine.h"
#include "support/id_rows.h"
#include "support/key_map.h"
#include "support/run_seed.h"

namespace fdpreserve::analysis {

// After a search proves its targets, their derivation is traced back to
// the names of X that it needed, X'; a smaller X' gives the rule
// X' -> targets. And each S that added names to R gives the rule: the names
// of S in R before its last addition -> the names it added. Later searches
// follow those rules in the implied closure instead of going through the
// sub-schemes again. The tracing steps and the ids of the rules have a
// budget of a fixed multiple of the input's ids
// (EngineLimits::learning_steps_per_id, learned_ids_per_id); past it, the
// searches learn nothing more.
//
// The learned rules are numbered after the units, from `first_rule` on; a
// learned rule's index is its number less `first_rule`.
class LearnedRules {
 public:
  LearnedRules(RunSeed seed, std::size_t map_capacity)
      : seed_(seed), known_(seed.k0 + seed.k1, map_capacity) {}

  void start(const EngineLimits& limits, std::size_t first_rule, std::size_t name_count,
             std::size_t ids_in_input) {
    on_ = limits.learning;
    first_rule_ = static_cast<Id>(first_rule);
    name_count_ = name_count;
    trace_steps_left_ = limits.learning_steps_per_id * ids_in_input;
    ids_left_ = limits.learned_ids_per_id * ids_in_input;
  }

  bool on() const { return on_; }
  // True while a search may still trace its derivation.
  bool may_trace() const { return on_ && trace_steps_left_ != 0; }

  // Traces `targets` back to the names of X they needed, into `needed`,
  // one step of the budget (and of `steps`) per name; false when the budget
  // ran out first. `first_visit(name)` is true the first time a name that
  // is not free is seen in the search; `sources(name, visit)` gives `visit`
  // the names that the name was derived from, and is false for a name of X.
  template <typename FirstVisit, typename Sources>
  bool trace(std::span<const Id> targets, const FirstVisit& first_visit, const Sources& sources,
             std::vector<Id>& needed, std::uint64_t& steps) {
    stack_.clear();
    const auto visit = [&](Id name) {
      if (first_visit(name)) stack_.push_back(name);
    };
    for (Id name : targets) visit(name);
    while (!stack_.empty()) {
      if (trace_steps_left_ == 0) return false;
      --trace_steps_left_;
      ++steps;
      const Id name = stack_.back();
      stack_.pop_back();
      if (!sources(name, visit)) needed.push_back(name);
    }
    return true;
  }
  // True while rules of some ids may still be learned.
  bool may_add() const { return ids_left_ != 0; }

  // Learns left -> right unless it is known or the budget is spent;
  // returns the rule's number, or kNoId. The rule watches the name
  // `watch_of(left)` gives, with `left` in ascending order.
  template <typename WatchOf>
  Id add(std::vector<Id> left, std::vector<Id> right, const WatchOf& watch_of) {
    if (!admit(left, right)) return kNoId;
    const Id rule = first_rule_ + static_cast<Id>(left_.size());
    const Id watch = watch_of(std::span<const Id>(left));
    left_.push_sorted_row(left);
    right_.push_sorted_row(right);
    if (watching_.empty()) watching_.assign(name_count_, kNoId);
    next_.push_back(watching_[watch]);
    watching_[watch] = rule;
    return rule;
  }

  std::size_t size() const { return left_.size(); }
  std::span<const Id> left(Id index) const { return left_[index]; }
  std::span<const Id> right(Id index) const { return right_[index]; }

  // The rules watching the name: the first, then each one's next.
  Id first_watching(Id name) const { return watching_.empty() ? kNoId : watching_[name]; }
  Id next_watching(Id rule) const { return next_[rule - first_rule_]; }

 private:
  // Sorts both sides, so that a rule found again in another order hashes
  // the same, and takes their ids from the budget, unless the rule is
  // known already or does not fit.
  bool admit(std::vector<Id>& left, std::vector<Id>& right);

  RunSeed seed_;
  bool on_ = true;
  Id first_rule_ = 0;
  std::size_t name_count_ = 0;
  std::size_t trace_steps_left_ = 0;
  std::size_t ids_left_ = 0;  // ids that the rules may still hold
  Rows left_;                 // index -> its left side
  Rows right_;
  std::vector<Id> watching_;  // name -> first rule watching it; empty until a rule is learned
  std::vector<Id> next_;      // index -> next rule watching its name
  KeySet known_;              // hashes of the rules, so none is learned twice
  std::vector<Id> stack_;     // of the names still to trace
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_LEARNED_RULES_H_
