// Building an AttributeSet from many names at once, for the parser; and a
// look inside one, for tests.
#ifndef FDPRESERVE_ATTRIBUTES_INTERNAL_SET_BUILDER_H_
#define FDPRESERVE_ATTRIBUTES_INTERNAL_SET_BUILDER_H_

#include <span>
#include <string_view>

#include "attributes/attribute_set.h"

namespace fdpreserve {

class AttributeSetBuilder {
 public:
  // The union of `set` and `names`, which come in ascending order, each at
  // most once: one pass over both, whatever their sizes. Returns `set`
  // itself, moved, when `names` adds nothing.
  static AttributeSet merged(AttributeSet set, std::span<const std::string_view> names);

  // The allocation behind a set, null when it is empty, for tests that
  // check which form a set takes.
  static const AttributeSet::Block* block_of(const AttributeSet& set) { return set.block_; }
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_INTERNAL_SET_BUILDER_H_
