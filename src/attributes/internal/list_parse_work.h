// The parser's own count of its work on a long comma list, for tests that
// hold it to a bound per field.
#ifndef FDPRESERVE_ATTRIBUTES_INTERNAL_LIST_PARSE_WORK_H_
#define FDPRESERVE_ATTRIBUTES_INTERNAL_LIST_PARSE_WORK_H_

#include <cstdint>
#include <string_view>

#include "attributes/attribute_set.h"

namespace fdpreserve {

struct ListParseWork {
  // Names that the merges of a long list's batches read: the set's and the
  // batch's, once per merge. A line of n fields costs a few n of them.
  std::uint64_t merged_names = 0;
};

// parse_attribute_list, adding its work to `work`.
AttributeSet parse_attribute_list(std::string_view text, ListParseWork& work);

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_INTERNAL_LIST_PARSE_WORK_H_
