// tr_noop() marks a text for the catalogue where it is defined, to be
// translated where it is shown (by tr()): gettext's N_().
#ifndef FDPRESERVE_MESSAGES_MARKER_H_
#define FDPRESERVE_MESSAGES_MARKER_H_

#include <string_view>

namespace fdpreserve {

constexpr std::string_view tr_noop(std::string_view english) { return english; }

}  // namespace fdpreserve

#endif  // FDPRESERVE_MESSAGES_MARKER_H_
