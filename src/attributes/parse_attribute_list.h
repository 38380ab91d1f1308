// Splitting a comma list into an attribute set.
#ifndef FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_
#define FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_

#include <string_view>

#include "attributes/attribute_set.h"
#include "attributes/dependency.h"
#include "format/dependency_line.h"

namespace fdpreserve {

// Splits a comma list into its names. Every comma ends a field and every
// field is a name, an empty field the empty name, with two exceptions: an
// empty text has no names, and the empty field after a final comma is
// dropped. So "a,b," gives {a, b}, but "a,," and ",a" also hold the empty
// name. Nothing is trimmed: "a, b" gives "a" and " b".
AttributeSet parse_attribute_list(std::string_view text);

// The dependency of a line cut into its sides (see cut_dependency_line), each
// side parsed as a list.
inline Dependency parse_dependency(const DependencySides& sides) {
  return {parse_attribute_list(sides.left), parse_attribute_list(sides.right)};
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_
