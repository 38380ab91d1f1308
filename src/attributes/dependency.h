// A functional dependency between two attribute sets.
#ifndef FDPRESERVE_ATTRIBUTES_DEPENDENCY_H_
#define FDPRESERVE_ATTRIBUTES_DEPENDENCY_H_

#include <compare>
#include <iosfwd>

#include "attributes/attribute_set.h"

namespace fdpreserve {

// A functional dependency left -> right. Ordered by left, then by right.
struct Dependency {
  AttributeSet left;   // the determining attributes
  AttributeSet right;  // the determined attributes

  friend bool operator==(const Dependency&, const Dependency&) = default;
  friend std::strong_ordering operator<=>(const Dependency&, const Dependency&) = default;
};

// Prints {a} -> {b}.
std::ostream& operator<<(std::ostream& out, const Dependency& dependency);

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_DEPENDENCY_H_
