/*
 * Classifies names by running the linear closure from the empty set, then combining the result
 * with the sub-scheme and right-side rows. The order matters: free needs K0, derivable needs free,
 * and the count per sub-scheme needs derivable.
 */
#include "engine/name_kinds.h"

#include <cstddef>

#include "engine/linear_closure.h"

namespace fdpreserve::analysis {

NameKinds name_kinds(const Rows& left, const Rows& right, const Rows& units_of_name,
                     const Rows& scheme_names, const Rows& schemes_of_name) {
  const std::size_t name_count = units_of_name.size();
  NameKinds kinds;
  kinds.in_k0.assign(name_count, 0);
  // Starting from all zeros, only units with an empty left side can set the closure going.
  close_linear(left, right, units_of_name, kinds.in_k0);
  kinds.left_uses.resize(name_count);
  for (Id name = 0; name < name_count; ++name) {
    kinds.left_uses[name] = static_cast<Id>(units_of_name[name].size());
  }
  kinds.free.assign(name_count, 0);
  kinds.derivable.assign(name_count, 0);
  for (Id name = 0; name < name_count; ++name) {
    kinds.free[name] = kinds.in_k0[name] && !schemes_of_name[name].empty();
  }
  // Assigned, not added, so a name on several right sides still counts as 1 in the sums below.
  for (Id name : right.values()) kinds.derivable[name] = !kinds.free[name];
  kinds.scheme_derivable.assign(scheme_names.size(), 0);
  for (Id scheme = 0; scheme < scheme_names.size(); ++scheme) {
    for (Id name : scheme_names[scheme]) kinds.scheme_derivable[scheme] += kinds.derivable[name];
  }
  return kinds;
}

}  // namespace fdpreserve::analysis
