// The warnings' text, in the language of the messages (messages/messages.h) and
// in the form compilers use:
//   fdpreserve: in.txt:3: warning: no sub-scheme holds 'B '; did you mean 'B'?
#ifndef FDPRESERVE_REPORT_WARNING_TEXT_H_
#define FDPRESERVE_REPORT_WARNING_TEXT_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "messages/messages.h"
#include "run/input_warning.h"

namespace fdpreserve {

// At most this many warnings are shown; the rest are counted in one line.
inline constexpr std::size_t kShownWarnings = 20;

// What the warning says, without the program, the input or the line:
// "no sub-scheme holds 'B '; did you mean 'B'?".
std::string warning_message(const InputWarning& warning);

// Writes the warning on a line of its own, with the input name `input` and
// its line: "fdpreserve: in.txt:3: warning: ...".
void write_warning(std::ostream& err, const InputWarning& warning, std::string_view input);

// Once the run is over: how many warnings there were beyond the first
// kShownWarnings, on a line, unless none.
void write_warnings_not_shown(std::ostream& err, const InputWarnings& warnings,
                              std::string_view input);

// Writes the first kShownWarnings warnings, one a line, and then how many
// more there were.
void write_warnings(std::ostream& err, const InputWarnings& warnings, std::string_view input);

// Writes each of the first kShownWarnings warnings as the run finds it
// (RunOptions::warning_sink), however many the run keeps: the run is then
// shown as write_warnings would show it, once write_warnings_not_shown
// follows the run.
class WarningStream final : public WarningSink {
 public:
  WarningStream(std::ostream& err, std::string_view input) : err_(err), input_(input) {}
  void warning(const InputWarning& warning) override {
    if (shown_ == kShownWarnings) return;
    ++shown_;
    write_warning(err_, warning, input_);
  }

 private:
  std::ostream& err_;
  std::string_view input_;
  std::size_t shown_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_REPORT_WARNING_TEXT_H_
