// What the engine knows of each name before it searches: whether it is in
// K0, free or derivable, and how many left sides hold it.
#ifndef FDPRESERVE_ENGINE_NAME_KINDS_H_
#define FDPRESERVE_ENGINE_NAME_KINDS_H_

#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// K0 = closure_F({}) is in every closure. A name is free when it is in K0
// and some sub-scheme holds it: it is in every reached set. A name is
// derivable when it is not free and some right side holds it; only the
// derivable names of a sub-scheme can ever be added to a reached set by it.
struct NameKinds {
  std::vector<char> in_k0;           // name -> in K0
  std::vector<char> free;            // name -> in K0 and in some sub-scheme
  std::vector<char> derivable;       // name -> not free, on some right side
  std::vector<Id> left_uses;         // name -> how many left sides hold it
  std::vector<Id> scheme_derivable;  // sub-scheme -> how many derivable names it holds
};

// The kinds of the names of the units (`left`, `right`) and the
// sub-schemes; `units_of_name` is left.inverted(name count) and
// `schemes_of_name` is scheme_names.inverted(name count).
NameKinds name_kinds(const Rows& left, const Rows& right, const Rows& units_of_name,
                     const Rows& scheme_names, const Rows& schemes_of_name);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_NAME_KINDS_H_
