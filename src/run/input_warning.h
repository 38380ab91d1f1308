// Warnings about input that is probably a mistake, as records: what was
// found, on which line, about which name, and what the hint is. Their text
// is made by a renderer (report/warning_text.h); a warning never changes the
// report or the exit status.
#ifndef FDPRESERVE_RUN_INPUT_WARNING_H_
#define FDPRESERVE_RUN_INPUT_WARNING_H_

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "format/escaping.h"

namespace fdpreserve {

enum class WarningKind : unsigned char {
  utf8_byte_order_mark,       // the first line begins with one
  utf16_byte_order_mark,      // the first line begins with one
  nul_bytes,                  // the line holds NUL bytes: probably UTF-16
  blank_line,                 // a sub-scheme line of spaces and tabs only
  blank_before_name,          // `name` begins with `blank`
  blank_after_name,           // `name` ends with `blank`
  unicode_space_before_name,  // `name` begins with the Unicode space U+`count`, written in UTF-8
  unicode_space_after_name,   // `name` ends with the Unicode space U+`count`
  comment_line,               // a sub-scheme line that begins with '#'
  empty_name_in_scheme,       // a sub-scheme holds the empty name
  arrow_in_scheme,            // a sub-scheme line holds "->"
  empty_input,                // line 0
  no_empty_line,  // all `count` lines were sub-schemes; `line`: the first with "->", or 0
  no_dependency_after_separator,  // `line`: an empty line right after the sub-schemes' one
  no_line_after_schemes,          // `line`: the empty line that ends the sub-schemes, the last
  unknown_name,                   // no sub-scheme holds `name`, nor `count` other names of the line
  empty_right_side,               // a dependency line with nothing after "->"
  empty_left_side,                // a dependency line with nothing before "->", and names after
  case_variants,   // line 0: sub-schemes hold both `name` and `hinted`, equal but for letter case
  unread_lines,    // `count` lines from `line` on are after the dependencies' empty line
  utf8_input,      // line 0: a UTF-8 input beyond ASCII, and an ISO 8859-2 verdict
  input_not_utf8,  // the first line that is not UTF-8, and a UTF-8 verdict (--utf8-report)
};

// What a warning suggests; `hinted` holds what to type, and `found` the
// name of a sub-scheme that the hint is about.
enum class WarningHint : unsigned char {
  none,
  meant_name,           // did you mean `hinted`?
  other_case,           // did you mean `hinted`, the name in another letter case?
  empty_name,           // did you mean `hinted`, the list without its empty names? (may be empty)
  doubled_dash,         // did you mean `hinted`? "-->" leaves a '-' at the end of the name
  blank_in_scheme,      // a sub-scheme holds `found`, the name with spaces around: write `hinted`
  bracket_in_scheme,    // a sub-scheme holds `found`, the name in brackets: write `hinted`
  separator_in_scheme,  // a sub-scheme holds `found`, names joined by ';', ' ' or a tab: write
                        // `hinted`, the comma list
  split_names,          // did you mean `hinted`, the name's characters as a comma list?
  separated_names,      // did you mean `hinted`, the name's parts as a comma list?
};

// Names are kept as a message shows them (ShownBytes), so that a warning
// about a huge name costs no more than one about a short one.
struct InputWarning {
  WarningKind kind;
  std::size_t line = 0;  // 0 when the warning is about the whole input
  ShownBytes name = {};
  char blank = '\0';  // ' ' or '\t', for the blank_*_name kinds
  std::size_t count = 0;
  WarningHint hint = WarningHint::none;
  ShownBytes hinted = {};
  ShownBytes found = {};

  friend bool operator==(const InputWarning&, const InputWarning&) = default;
};

// Hears each warning that a run keeps as a record (InputWarnings), as it is
// found, on the thread that finds it: a warning only counted is not heard.
class WarningSink {
 public:
  virtual void warning(const InputWarning& warning) = 0;

 protected:
  ~WarningSink() = default;
};

// The warnings of a run in the order found: the first `kept` of them in
// full, and the number of all.
class InputWarnings {
 public:
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  InputWarnings() = default;
  explicit InputWarnings(std::size_t kept) : kept_(kept) {}

  // True when another warning would only be counted: its record need not
  // be built.
  bool full() const { return records_.size() >= kept_; }
  // How many more records would be kept.
  std::size_t room() const { return full() ? 0 : kept_ - records_.size(); }
  void add(InputWarning warning) {
    ++count_;
    if (!full()) records_.push_back(std::move(warning));
  }
  void count_one() { ++count_; }

  const std::vector<InputWarning>& records() const { return records_; }
  std::size_t count() const { return count_; }

 private:
  std::size_t kept_ = kAll;
  std::vector<InputWarning> records_;
  std::size_t count_ = 0;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_INPUT_WARNING_H_
