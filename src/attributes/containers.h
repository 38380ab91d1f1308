// The two containers that hold one run's decomposition and dependencies.
// Both follow the insertion rule of every container here: an element equal
// to one present is not stored again, so the order of inserts leaves no
// trace.
#ifndef FDPRESERVE_ATTRIBUTES_CONTAINERS_H_
#define FDPRESERVE_ATTRIBUTES_CONTAINERS_H_

#include "attributes/attribute_set.h"
#include "attributes/dependency.h"
#include "attributes/ordered_set.h"

namespace fdpreserve {

// The sub-schemes of a decomposition, in set order, no two equal.
using Decomposition = OrderedSet<AttributeSet>;

// The functional dependencies, in dependency order. Several entries may share
// one left side; only an entry equal in both sides to one present adds nothing.
using DependencyTable = OrderedSet<Dependency>;

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_CONTAINERS_H_
