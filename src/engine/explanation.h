// Why each dependency is preserved or lost: the accounts that the engine
// reads back from its own searches, for `fdpreserve --explain`.
//
// A derivation starts from the left side as the reached set R, and each of
// its steps adds names to R. A step rests on one of:
//  - a sub-scheme S: the names of S that the closure of `from` (names of R
//    in S) holds under all the dependencies, with the dependency lines that
//    this closure applies to reach them (lines());
//  - a dependency line that is preserved: its left side is in R, so its
//    right side is too, since R is closed under what the sub-schemes
//    enforce, and a preserved dependency is enforced;
//  - a lost dependency line: its left side is in R, and so is all of its
//    reached set, which its own account shows;
//  - a rule: a derivation written once and cited from then on, from its
//    left side to the names that the citations need.
// The engine's shortcuts (the implied closure, learned rules, kept reached
// sets) become these citations, so an account is as long as the search
// that found it, and the whole explanation stays linear in the input.
#ifndef FDPRESERVE_ENGINE_EXPLANATION_H_
#define FDPRESERVE_ENGINE_EXPLANATION_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/containers.h"
#include "engine/preservation_engine.h"
#include "support/id_rows.h"
#include "support/iterator_range.h"

namespace fdpreserve {

namespace analysis {

// Where the names that a step adds come from.
enum class StepSource : std::uint8_t {
  scheme,   // `id` is a sub-scheme's position in decomposition order
  line,     // `id` is a preserved dependency's position in table order
  reached,  // `id` is a lost dependency's position: from its reached set
  rule,     // `id` is a rule; with `second`, rule `id` gives the left side
            // of rule `second`, which gives the names
};

// The accounts of one run, over the ids of its names: what the engine read
// back from its searches, and the rules that the accounts cite, numbered in
// order from 0 and each cited at least once.
class Explanation {
 public:
  enum class Kind : std::uint8_t {
    left_holds,  // the right side lies within the left side
    held,        // one sub-scheme holds the whole dependency
    derived,     // the steps reach the right side from the left side
    lost,        // the reached set lacks some names of the right side
  };
  // A step in 16 bytes: its source shares a word with `second`, which is
  // a rule, and rules are numbered below kMaxRules; a sub-scheme's step,
  // which cites no rule, keeps its justifying lines there instead.
  struct Step {
    Id id = kNoId;
    Id from = kNoId;   // a set
    Id added = kNoId;  // a set

    StepSource source() const { return static_cast<StepSource>(tail_ >> kSourceShift); }
    // Only for a rule that gives another rule's left side; else kNoId.
    Id second() const { return (tail_ & kSecondMask) == kSecondMask ? kNoId : tail_ & kSecondMask; }
    void set_source(StepSource source) {
      tail_ = static_cast<Id>(source) << kSourceShift | (tail_ & kSecondMask);
    }
    void set_second(Id second) {
      tail_ = (tail_ & ~kSecondMask) | (second == kNoId ? kSecondMask : second);
    }
    // Only for a sub-scheme's step whose lines were traced: a long set of
    // dependency positions (Explanation::lines()); else kNoId.
    Id lines() const { return second(); }
    void set_lines(Id lines) { set_second(lines); }

   private:
    static constexpr int kSourceShift = 30;
    static constexpr Id kSecondMask = (Id{1} << kSourceShift) - 1;
    Id tail_ = kSecondMask;
  };
  static constexpr Id kMaxRules = (Id{1} << 30) - 1;
  struct Account {
    Kind kind = Kind::left_holds;
    Id first = 0;   // held: the sub-scheme; derived: the first step; lost: the reached set
    Id second = 0;  // derived: past the last step; lost: the missing names, a set
    Id scheme() const { return first; }
    Id steps_begin() const { return kind == Kind::derived ? first : 0; }
    Id steps_end() const { return kind == Kind::derived ? second : 0; }
    Id reached() const { return first; }
    Id missing() const { return second; }
  };
  struct Rule {
    Id left = kNoId;   // a set
    Id right = kNoId;  // a set: the names that its citations use
    Id steps_begin = 0;
    Id steps_end = 0;
  };

  // The ids of one set. The sets and steps grow in chunks: a run's longest
  // explanation holds several steps per dependency, and a vector doubling
  // past that would hold twice as many for a moment.
  using Ids = IteratorRange<std::deque<Id>::const_iterator>;
  using Steps = IteratorRange<std::deque<Step>::const_iterator>;

  std::size_t dependency_count() const { return rights_.size(); }
  const Account& account(std::size_t position) const { return accounts_[position]; }
  Steps steps(Id begin, Id end) const { return {steps_.begin() + begin, steps_.begin() + end}; }
  const std::vector<Rule>& rules() const { return rules_; }
  bool preserved(std::size_t position) const { return accounts_[position].kind != Kind::lost; }

  // The ids of a set, of a sub-scheme (all its names), or of a side of a
  // dependency.
  Ids set(Id set) const {
    if ((set & kShortSet) != 0) {
      const auto begin = set_values_.begin() + (set & (kShortSetOffsets - 1));
      return {begin, begin + (set >> kShortSetSizeShift & kShortSetSize)};
    }
    return {set_values_.begin() + set_bounds_[2 * set],
            set_values_.begin() + set_bounds_[2 * set + 1]};
  }
  // The names of a sub-scheme in name order, into `names`.
  void scheme_names_in_order(std::size_t position, std::vector<std::string_view>& names) const {
    ordered_.assign(schemes_[position].begin(), schemes_[position].end());
    ordered_.insert(ordered_.end(), scheme_extras_[position].begin(),
                    scheme_extras_[position].end());
    std::sort(ordered_.begin(), ordered_.end(), [&](Id a, Id b) { return rank_[a] < rank_[b]; });
    names.clear();
    for (Id id : ordered_) names.push_back(name(id));
  }
  Ids left(std::size_t position) const { return set(lefts_[position]); }
  // The dependency lines that justify a sub-scheme's step, as positions in
  // table order, in the order they fire: the closure of the step's `from`
  // under them alone holds the names it adds, each line's left side lying
  // in `from` and the right sides of the lines before it. Empty when the
  // step was not traced (past the budget of ExplanationBuilder::finish).
  Ids lines(const Step& step) const {
    if (step.source() != StepSource::scheme || step.lines() == kNoId)
      return {set_values_.end(), set_values_.end()};
    return set(step.lines());
  }
  std::span<const Id> right(std::size_t position) const { return rights_[position]; }
  // The names of `ids` in name order, into `names`.
  template <typename Range>
  void names_in_order(const Range& ids, std::vector<std::string_view>& names) const {
    ordered_.assign(ids.begin(), ids.end());
    std::sort(ordered_.begin(), ordered_.end(), [&](Id a, Id b) { return rank_[a] < rank_[b]; });
    names.clear();
    for (Id id : ordered_) names.push_back(name(id));
  }
  // The same as ids, in name order.
  template <typename Range>
  void ids_in_order(const Range& ids, std::vector<Id>& out) const {
    out.assign(ids.begin(), ids.end());
    std::sort(out.begin(), out.end(), [&](Id a, Id b) { return rank_[a] < rank_[b]; });
  }
  void scheme_ids_in_order(std::size_t position, std::vector<Id>& out) const {
    out.assign(schemes_[position].begin(), schemes_[position].end());
    out.insert(out.end(), scheme_extras_[position].begin(), scheme_extras_[position].end());
    std::sort(out.begin(), out.end(), [&](Id a, Id b) { return rank_[a] < rank_[b]; });
  }
  std::string_view name(Id id) const {
    return {name_bytes_.data() + name_starts_[id], name_starts_[id + 1] - name_starts_[id]};
  }

 private:
  friend class ExplanationBuilder;

  Explanation() = default;

  // A set is a handle. Most sets have a few names (a step from two names
  // adds one), so a set of up to kShortSetSize names whose values begin
  // below kShortSetOffsets - 1 (kNoId is no set) is kShortSet, its size
  // shifted by kShortSetSizeShift, and that offset; another is the index of
  // its bounds in set_bounds_.
  static constexpr Id kShortSet = Id{1} << 31;
  static constexpr int kShortSetSizeShift = 28;
  static constexpr Id kShortSetSize = 7;
  static constexpr Id kShortSetOffsets = Id{1} << kShortSetSizeShift;

  // The names for display, one after another: name i is
  // name_bytes_[name_starts_[i], name_starts_[i + 1]).
  std::string name_bytes_;
  std::vector<Id> name_starts_{0};
  std::vector<Id> rank_;  // per name, its place in name order
  // Per sub-scheme, its names that a dependency holds (the engine's rows,
  // handed over once it is done) and the others.
  Rows schemes_;
  Rows scheme_extras_;
  Rows rights_;            // per dependency, in table order
  std::vector<Id> lefts_;  // per dependency, a set
  std::deque<Id> set_values_;
  std::deque<Id> set_bounds_;  // long set i is set_values_[set_bounds_[2i], set_bounds_[2i + 1])
  std::deque<Step> steps_;
  std::vector<Account> accounts_;
  std::vector<Rule> rules_;
  mutable std::vector<Id> ordered_;  // scratch of names_in_order
};

// The accounts of every dependency of `table`, from the one engine that
// decides the verdict. Takes the containers: they are freed once read, and
// left empty. `work`, if given, gets the engine's count of its steps.
Explanation explain(Decomposition&& decomposition, DependencyTable&& table,
                    const EngineLimits& limits = {}, EngineWork* work = nullptr);

}  // namespace analysis

// The same accounts as sets of names, for tests.
struct DerivationStep {
  analysis::StepSource source = analysis::StepSource::scheme;
  std::size_t id = 0;  // a sub-scheme, a dependency (table order) or a rule
  std::optional<std::size_t> second;
  AttributeSet from;
  AttributeSet added;
  std::vector<std::size_t> lines;  // a sub-scheme's step: its justifying lines, in order
};

struct DependencyAccount {
  bool preserved = false;
  std::optional<std::size_t> holding_scheme;
  std::vector<DerivationStep> steps;
  AttributeSet reached;  // lost: the final reached set, and the names it lacks
  AttributeSet missing;
};

struct RuleAccount {
  AttributeSet left;
  AttributeSet right;
  std::vector<DerivationStep> steps;
};

struct Accounts {
  std::vector<DependencyAccount> dependencies;  // in table order
  std::vector<RuleAccount> rules;
};

Accounts explain_preservation(const Decomposition& decomposition, const DependencyTable& table,
                              const analysis::EngineLimits& limits = {});

}  // namespace fdpreserve

#endif  // FDPRESERVE_ENGINE_EXPLANATION_H_
