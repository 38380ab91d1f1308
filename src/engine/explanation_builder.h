// What the engine writes into an Explanation while it searches: the
// accounts, and the rules they may cite, which it numbers once every
// account is in.
#ifndef FDPRESERVE_ENGINE_EXPLANATION_BUILDER_H_
#define FDPRESERVE_ENGINE_EXPLANATION_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/explanation.h"
#include "support/name_ids.h"

namespace fdpreserve::analysis {

class ExplanationBuilder {
 public:
  using Step = Explanation::Step;
  using Account = Explanation::Account;

  ExplanationBuilder() = default;

  // Every name, once interned: the explanation keeps them for display, in
  // one block, and the lookup goes.
  void take_names(NameIds&& names) {
    const NameIds taken = std::move(names);
    std::size_t bytes = 0;
    for (Id id = 0; id < taken.size(); ++id) bytes += taken.name(id).size();
    value_.name_bytes_.reserve(bytes);
    value_.name_starts_.reserve(taken.size() + 1);
    for (Id id = 0; id < taken.size(); ++id) {
      value_.name_bytes_ += taken.name(id);
      value_.name_starts_.push_back(static_cast<Id>(value_.name_bytes_.size()));
    }
  }

  const Explanation& value() const { return value_; }

  // Room for the dependencies, whose count is known before they come.
  void reserve(std::size_t dependencies, std::size_t right_names) {
    value_.lefts_.reserve(dependencies);
    value_.accounts_.reserve(dependencies);
    value_.rights_.reserve(dependencies, right_names);
  }

  // The names of the next sub-scheme that no dependency holds; the others
  // come with the engine's rows, by take_schemes().
  void add_scheme_extras(std::span<const Id> ids) {
    for (Id id : ids) value_.scheme_extras_.push(id);
    value_.scheme_extras_.end_row();
  }
  void take_schemes(Rows&& schemes) { value_.schemes_ = std::move(schemes); }
  // The dependency at the next table position: its left side a set, its
  // right side sorted ids.
  void add_dependency(Id left_set, std::vector<Id>& right) {
    value_.lefts_.push_back(left_set);
    value_.rights_.push_sorted_row(right);
    value_.accounts_.emplace_back();
  }
  template <typename Range>
  Id add_set(const Range& ids) {
    const auto begin = static_cast<Id>(value_.set_values_.size());
    value_.set_values_.insert(value_.set_values_.end(), ids.begin(), ids.end());
    const auto end = static_cast<Id>(value_.set_values_.size());
    if (end - begin <= Explanation::kShortSetSize && begin < Explanation::kShortSetOffsets - 1) {
      return Explanation::kShortSet | (end - begin) << Explanation::kShortSetSizeShift | begin;
    }
    value_.set_bounds_.push_back(begin);
    value_.set_bounds_.push_back(end);
    return static_cast<Id>(value_.set_bounds_.size() / 2 - 1);
  }
  Id step_count() const { return static_cast<Id>(value_.steps_.size()); }
  void add_step(const Step& step) { value_.steps_.push_back(step); }
  void set_account(std::size_t position, const Account& account) {
    value_.accounts_[position] = account;
  }
  // A derivation from `left_set` by the steps [steps_begin, steps_end),
  // cited by its number among the rules; its right side is what the
  // citations need, found by finish().
  Id add_rule(Id left_set, Id steps_begin, Id steps_end) {
    if (value_.rules_.size() >= Explanation::kMaxRules) throw std::length_error("too many rules");
    value_.rules_.push_back({left_set, kNoId, steps_begin, steps_end});
    return static_cast<Id>(value_.rules_.size() - 1);
  }

  // Keeps of each rule only what the citations need, numbers the rules that
  // are cited, ranks the names, and traces the lines that justify each
  // sub-scheme's step, spending at most `trace_budget` steps on that (a
  // step past it keeps no lines).
  Explanation finish(std::uint64_t trace_budget = kUnlimitedTrace) &&;

  static constexpr std::uint64_t kUnlimitedTrace = ~std::uint64_t{0};

 private:
  // A list kept as a long set, whatever its size, so that a step's 30 bits
  // hold its handle (the caller checks that it is below kMaxRules).
  template <typename Range>
  Id add_long_set(const Range& ids) {
    const auto begin = static_cast<Id>(value_.set_values_.size());
    value_.set_values_.insert(value_.set_values_.end(), ids.begin(), ids.end());
    value_.set_bounds_.push_back(begin);
    value_.set_bounds_.push_back(static_cast<Id>(value_.set_values_.size()));
    return static_cast<Id>(value_.set_bounds_.size() / 2 - 1);
  }
  void trace_lines(std::uint64_t budget);

  Explanation value_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_EXPLANATION_BUILDER_H_
