// The benchmark families by name, each a function of its size in attributes.
#ifndef FDPRESERVE_BENCH_FAMILIES_H_
#define FDPRESERVE_BENCH_FAMILIES_H_

#include <array>
#include <cstddef>
#include <string_view>

#include "generators/schema_generators.h"

namespace fdpreserve::bench {

using Generator = Instance (*)(std::size_t);

struct Family {
  std::string_view name;
  Generator generate;
};

inline Instance random_schema_default(std::size_t n) { return random_schema(n); }
inline Instance wide_schemes_default(std::size_t n) { return wide_schemes(n); }

inline constexpr std::array<Family, 24> kFamilies = {{
    {"ring", ring},
    {"broken_ring", broken_ring},
    {"skip_chain", skip_chain},
    {"random", random_schema_default},
    {"wide", wide_schemes_default},
    {"hub", hub},
    {"multi_ring", multi_ring},
    {"pair_ring", pair_ring},
    {"split_chain", split_chain},
    {"far_chain", far_chain},
    {"hash_flood", hash_flood},
    {"tiny_pairs", tiny_pairs},
    {"tiny_cross", tiny_cross},
    {"pull_flood", pull_flood},
    {"class_before_ring", class_before_ring},
    {"split_ring", split_ring},
    {"rule_walk", rule_walk},
    {"foreign_first", foreign_first},
    {"ring_keys", ring_keys},
    {"star_ring", star_ring},
    {"padded_fan", padded_fan},
    {"foreign_keys", foreign_keys},
    {"shared_entries", shared_entries},
    {"fan_closures", fan_closures},
}};

// A small member of `family`, for the tests that compare with the literal
// test: sub-schemes of 6 names for `wide`, for `random` a schema seeded by
// its size, so that every size is another schema, and half the size for
// the three whose n searches each cross the whole input, on which the
// literal test grows fastest.
inline Instance small_member(const Family& family, std::size_t n) {
  if (family.name == "wide") return wide_schemes(n, 6);
  if (family.name == "random") return random_schema(n, static_cast<unsigned>(n));
  if (family.name == "pull_flood" || family.name == "rule_walk" || family.name == "ring_keys")
    return family.generate(n / 2 + 1);
  return family.generate(n);
}

}  // namespace fdpreserve::bench

#endif  // FDPRESERVE_BENCH_FAMILIES_H_
