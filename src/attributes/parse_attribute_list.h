// Splitting a comma list into an attribute set.
#ifndef FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_
#define FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_

#include <string_view>

#include "attributes/attribute_set.h"

namespace fdpreserve {

// Splits a comma list into its names. Every comma ends a field and every
// field is a name, an empty field the empty name, with two exceptions: an
// empty text has no names, and the empty field after a final comma is
// dropped. So "a,b," gives {a, b}, but "a,," and ",a" also hold the empty
// name. Nothing is trimmed: "a, b" gives "a" and " b".
AttributeSet parse_attribute_list(std::string_view text);

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_PARSE_ATTRIBUTE_LIST_H_
