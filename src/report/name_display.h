// How attribute names and raw input bytes appear in warnings and in the
// explanation: as written, except that what would be invisible or garbled on
// a terminal is escaped as \xNN, and that the explanation, which is UTF-8,
// reads a name that is not UTF-8 as ISO 8859-2.
#ifndef FDPRESERVE_REPORT_NAME_DISPLAY_H_
#define FDPRESERVE_REPORT_NAME_DISPLAY_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "attributes/attribute_set.h"
#include "format/escaping.h"

namespace fdpreserve {

// A name for the explanation, in UTF-8: as written when that is
// unambiguous, else in double quotes with escapes. Quoted are the empty name
// and names that hold a space, a control character, a quote, a backslash or
// a byte-order mark: "", " B", "A\x09". A name that is not UTF-8 is read as
// ISO 8859-2, as the JSON document reads it, and its control bytes are
// escaped as they are: "f\xFCgg" gives függ, "A\x85" gives "A\x85". (The
// messages show such bytes as \xNN; they name the bytes to look for.)
std::string explained_name(std::string_view name);

// The names of `set` as a comma list of explained_name(); "(none)" when empty.
std::string explained_list(const AttributeSet& set);
// The same for names already in set order.
std::string explained_ordered_list(std::span<const std::string_view> names);

// Bytes for a message, in single quotes, with the same escapes (a quote
// excepted): ' B', 'A\x09'. Only the first kShownBytes bytes are shown,
// then the length, so that a huge name still gives a short message:
// 'AAAA...'... (5000000 bytes).
std::string quoted_in_message(std::string_view bytes);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_NAME_DISPLAY_H_
