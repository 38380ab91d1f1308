// The dependency-preservation test written as plainly as possible: every
// closure recomputed from scratch, pass by pass, on sets of names. It is the
// oracle that the fast engine in src/engine is checked and measured against.
#ifndef FDPRESERVE_TESTS_TESTING_LITERAL_PRESERVATION_H_
#define FDPRESERVE_TESTS_TESTING_LITERAL_PRESERVATION_H_

#include "attributes/containers.h"

namespace fdpreserve::reference {

// Same contracts as fdpreserve::attribute_closure and
// fdpreserve::preserves_dependencies.
AttributeSet attribute_closure(const DependencyTable& table, const AttributeSet& start);
bool preserves_dependencies(const Decomposition& decomposition, const DependencyTable& table);

// The reached set of `left`: grown pass by pass over the sub-schemes until
// no sub-scheme adds a name. A dependency is preserved when its right side
// lies in the reached set of its left side.
AttributeSet reached_set(const Decomposition& decomposition, const DependencyTable& table,
                         const AttributeSet& left);

}  // namespace fdpreserve::reference

#endif  // FDPRESERVE_TESTS_TESTING_LITERAL_PRESERVATION_H_
