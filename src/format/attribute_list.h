// The fields of a comma list as they are written, for showing a line as
// its author wrote it; parse_attribute_list makes the set of them.
#ifndef FDPRESERVE_FORMAT_ATTRIBUTE_LIST_H_
#define FDPRESERVE_FORMAT_ATTRIBUTE_LIST_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace fdpreserve {

// The names of `list` in the order written, repeats included. Every comma
// ends a field and every field is a name, with two exceptions: an empty
// text has no names, and the empty field after a final comma is dropped.
// So "B,A,B," gives B, A, B, and ",A" gives "" and A.
inline std::vector<std::string_view> written_names(std::string_view list) {
  std::vector<std::string_view> names;
  if (list.empty()) return names;
  std::size_t start = 0;
  for (std::size_t comma; (comma = list.find(',', start)) != std::string_view::npos;
       start = comma + 1) {
    names.push_back(list.substr(start, comma - start));
  }
  if (start < list.size()) names.push_back(list.substr(start));
  return names;
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_FORMAT_ATTRIBUTE_LIST_H_
