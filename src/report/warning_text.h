// The warnings' English text, in the form compilers use:
//
//   fdpreserve: in.txt:3: warning: no sub-scheme holds 'B '; did you mean 'B'?
#ifndef FDPRESERVE_REPORT_WARNING_TEXT_H_
#define FDPRESERVE_REPORT_WARNING_TEXT_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "run/input_warning.h"

namespace fdpreserve {

// At most this many warnings are shown; the rest are counted in one line.
inline constexpr std::size_t kShownWarnings = 20;

// What the warning says, without the program, the input or the line:
// "no sub-scheme holds 'B '; did you mean 'B'?".
std::string warning_message(const InputWarning& warning);

// Writes the first kShownWarnings warnings, one a line, each with the input
// name `input` and its line, and then how many more there were.
void write_warnings(std::ostream& err, const InputWarnings& warnings, std::string_view input);

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_WARNING_TEXT_H_
