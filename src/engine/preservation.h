// Dependency preservation: does a decomposition preserve a set of functional
// dependencies, that is, does every dependency follow from what each
// sub-scheme can enforce within itself?
#ifndef FDPRESERVE_ENGINE_PRESERVATION_H_
#define FDPRESERVE_ENGINE_PRESERVATION_H_

#include "attributes/containers.h"

namespace fdpreserve {

// The closure of `start` under `table`: every name that `start` determines.
// It is the smallest superset of `start` that holds the right side of every
// dependency whose left side it holds.
AttributeSet attribute_closure(const DependencyTable& table, const AttributeSet& start);

// True when every dependency X -> Y of `table` is preserved: starting from X,
// repeatedly add, for each sub-scheme S, the names of S that the closure of
// (reached ∩ S) holds, until nothing grows; Y must then be reached. A table
// without dependencies is preserved by every decomposition.
bool preserves_dependencies(const Decomposition& decomposition, const DependencyTable& table);

// The same test, taking the containers: it frees them while it reads them,
// so that a run holds either the containers or the test's own rows, not
// both. They are left empty.
bool preserves_dependencies(Decomposition&& decomposition, DependencyTable&& table);

}  // namespace fdpreserve

#endif  // FDPRESERVE_ENGINE_PRESERVATION_H_
