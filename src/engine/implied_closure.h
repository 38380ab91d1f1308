// The implied closure of one search: the closure of R under the rules.
#ifndef FDPRESERVE_ENGINE_IMPLIED_CLOSURE_H_
#define FDPRESERVE_ENGINE_IMPLIED_CLOSURE_H_

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/learned_rules.h"
#include "engine/preservation_engine.h"
#include "support/id_rows.h"

namespace fdpreserve::analysis {

// A rule is a unit with only its proven names on the right, or a learned
// rule; rules state only what the sub-schemes enforce, so every name that
// the closure of R under them adds belongs in R. Along a chain of proven
// units it finds the target in as many steps as the chain is long, where
// the exact closures would go through the sub-schemes of every link. A
// rule fires by watching one name of its left side at a time, its rarest
// name that is not free first. The names the rules derived and those that
// entered R otherwise (the seeds and what the exact closures added) wait
// in two queues that take turns, so neither waits on a long walk of the
// other.
//
// The search core keeps, in its record of each name, whether the name is
// implied and the first rule waiting on it, and provides
//   bool implied_held(Id name) const;
//   Id rule_waiting(Id name) const;  Id& rule_waiting_at(Id name);
//   std::span<const Id> rule_left(Id rule) const;
//   void fired(Id rule);  // the rule's left side is implied
class ImpliedClosure {
 public:
  ImpliedClosure(const EngineLimits& limits, EngineWork& work)
      : on_(limits.implied_closure), work_(work) {}

  bool on() const { return on_; }

  // The units as rules, each watching its rarest name that is not free, as
  // `watch_of(left side)` gives it (kNoId when all are free: a left side of
  // free names only derives free names).
  template <typename WatchOf>
  void build(const Rows& left, std::size_t name_count, const WatchOf& watch_of) {
    Rows watched;
    watched.reserve(left.size(), left.size());
    for (Id unit = 0; unit < left.size(); ++unit) {
      const Id name = watch_of(left[unit]);
      if (name != kNoId) watched.push(name);
      watched.end_row();
    }
    units_watching_ = watched.inverted(name_count);
  }

  // The units that watch `name`.
  std::span<const Id> units_watching(Id name) const { return units_watching_[name]; }

  // Empty queues, for a new search.
  void clear() {
    taking_ = kNoId;
    by_rule_.clear();
    other_.clear();
    by_rule_head_ = 0;
    other_head_ = 0;
    pool_.clear();
  }

  // Frees the queues that grew past `most` entries.
  void release_large(std::size_t most) {
    auto release = [most](auto& entries) {
      if (entries.capacity() > most) std::remove_reference_t<decltype(entries)>().swap(entries);
    };
    release(by_rule_);
    release(other_);
    release(pool_);
  }

  // The name is newly implied; `by_rule` when a rule derived it.
  void push(Id name, bool by_rule) { (by_rule ? by_rule_ : other_).push_back(name); }

  // Takes one implied name, from the rules' queue on even `turn`s and
  // whenever the other is empty; false when both are empty.
  // A name that many rules watch is taken over several steps, at most
  // kRulesPerStep rules each, so that the exact closure's steps between
  // them may finish the search first (star_ring: c, which the rule c -> Lj
  // learned from every {Lj, c} watches, enters R in every search).
  template <typename Search>
  bool step(Search& search, std::size_t turn, const LearnedRules& learned) {
    if (taking_ != kNoId) {
      take_some(search, learned);
      return true;
    }
    const bool rule_turn = (turn & 1) == 0 || other_head_ == other_.size();
    if (rule_turn && by_rule_head_ < by_rule_.size()) {
      start_taking(search, by_rule_[by_rule_head_++], learned);
      return true;
    }
    if (other_head_ < other_.size()) {
      start_taking(search, other_[other_head_++], learned);
      return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kRulesPerStep = 16;

  template <typename Search>
  void start_taking(Search& search, Id name, const LearnedRules& learned) {
    ++work_.implied_steps;
    taking_ = name;
    phase_ = 0;
    at_ = 0;
    take_some(search, learned);
  }

  // The rules watching the name: its units, then its learned rules, then
  // the rules whose watch waits on it.
  template <typename Search>
  void take_some(Search& search, const LearnedRules& learned) {
    const Id name = taking_;
    for (std::size_t taken = 0; taken < kRulesPerStep; ++taken) {
      if (phase_ == 0) {
        const auto units = units_watching_[name];
        if (at_ < units.size()) {
          watch(search, units[at_++], 0);
          continue;
        }
        phase_ = 1;
        at_ = learned.first_watching(name);
      }
      if (phase_ == 1) {
        if (at_ != kNoId) {
          const Id rule = static_cast<Id>(at_);
          at_ = learned.next_watching(rule);
          watch(search, rule, 0);
          continue;
        }
        phase_ = 2;
        at_ = search.rule_waiting(name);
      }
      if (at_ == kNoId) {
        taking_ = kNoId;
        return;
      }
      const auto [rule, position, next] = pool_[at_];
      at_ = next;
      watch(search, rule, position + 1);
    }
  }

  template <typename Search>
  void watch(Search& search, Id rule, std::size_t from) {
    const auto left = search.rule_left(rule);
    std::size_t i = from;
    for (; i < left.size(); ++i) {
      ++work_.watch_steps;
      if (!search.implied_held(left[i])) break;
    }
    if (i < left.size()) {
      Id& head = search.rule_waiting_at(left[i]);
      pool_.push_back({rule, static_cast<Id>(i), head});
      head = static_cast<Id>(pool_.size() - 1);
      return;
    }
    search.fired(rule);
  }

  bool on_;
  EngineWork& work_;
  // The name being taken, over steps: in which list of its rules, and
  // where in it (a position, or the next rule or entry).
  Id taking_ = kNoId;
  int phase_ = 0;
  std::size_t at_ = 0;
  Rows units_watching_;      // name -> units that watch it
  std::vector<Id> by_rule_;  // names the rules derived
  std::vector<Id> other_;    // seeds and names the exact closures added
  std::size_t by_rule_head_ = 0;
  std::size_t other_head_ = 0;
  // A rule waits in one entry at a time, at the position of its left side
  // that it watches, until that name is implied.
  struct Waiting {
    Id rule;
    Id position;
    Id next;  // entry
  };
  std::vector<Waiting> pool_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_IMPLIED_CLOSURE_H_
