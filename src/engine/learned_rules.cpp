/*
 * Admits a candidate rule only if its ids fit the budget and its keyed hash is new, charging the
 * budget on success.
 */
#include "engine/learned_rules.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "support/name_ids.h"

namespace fdpreserve::analysis {

namespace {

constexpr std::uint64_t kNoRuleHash = ~std::uint64_t{0};  // the map's empty key

std::uint64_t ids_hash(std::span<const Id> ids, const RunSeed& seed) {
  return keyed_hash(
      std::string_view(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(Id)), seed);
}

}  // namespace

bool LearnedRules::admit(std::vector<Id>& left, std::vector<Id>& right) {
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  const std::size_t size = left.size() + right.size();
  // One rule that does not fit zeroes the budget, so may_add() turns false even for smaller rules.
  if (size > ids_left_) {
    ids_left_ = 0;
    return false;
  }
  const std::uint64_t left_hash = ids_hash(left, seed_);
  // Without the rotation, {1} -> {2} and {2} -> {1} would hash the same.
  std::uint64_t rule_hash = left_hash ^ std::rotl(ids_hash(right, seed_), 1);
  if (rule_hash == kNoRuleHash) rule_hash = 0;
  if (!known_.insert(rule_hash)) return false;
  ids_left_ -= size;
  return true;
}

}  // namespace fdpreserve::analysis
