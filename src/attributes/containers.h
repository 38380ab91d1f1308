// The two containers that hold one run's decomposition and dependencies.
// Both follow the insertion rule of every container here: an element equal
// to one present is not stored again, so the order of inserts leaves no
// trace.
#ifndef FDPRESERVE_ATTRIBUTES_CONTAINERS_H_
#define FDPRESERVE_ATTRIBUTES_CONTAINERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "attributes/attribute_set.h"
#include "attributes/dependency.h"
#include "attributes/ordered_set.h"

namespace fdpreserve {

// The first eight bytes of a set's first name, zero-padded, as a number: a
// set before another never has the greater key, since set order looks at
// the first names first.
struct SetOrderKey {
  static std::uint64_t of(const AttributeSet& set) {
    if (set.empty()) return 0;
    const std::string_view name = *set.begin();
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      key = key << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
    return key;
  }
  static std::uint64_t of(const Dependency& dependency) { return of(dependency.left); }
};

// The sub-schemes of a decomposition, in set order, no two equal.
using Decomposition = OrderedSet<AttributeSet, SetOrderKey>;

// The functional dependencies, in dependency order. Several entries may share
// one left side; only an entry equal in both sides to one present adds nothing.
using DependencyTable = OrderedSet<Dependency, SetOrderKey>;

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_CONTAINERS_H_
