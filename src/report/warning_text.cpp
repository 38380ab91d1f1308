/*
 * Turns InputWarning records into one-line messages and writes them to a stream. warning_message
 * chooses by the kind: fixed texts are returned at once, while kinds that depend on a name, a hint
 * or a count fill translated templates, some of them in helpers. write_warning puts the program,
 * the input and the line in front of that text. write_warnings does this for the first records and
 * leaves the remainder to write_warnings_not_shown, which can also be called alone after warnings
 * were written one by one.
 */
#include "report/warning_text.h"

#include <algorithm>
#include <initializer_list>
#include <ostream>

#include "format/escaping.h"
#include "messages/messages.h"

namespace fdpreserve {

namespace {

// Names and suggestions taken from a warning pass through here before they enter a template, so
// they look alike in all messages.
std::string quoted(const ShownBytes& name) { return shown_in_message(name, Escapes::text, "'"); }

// U+00A0, as Unicode writes a code point.
std::string code_point(std::size_t code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  // Takes hex digits from the low end and puts each in front. The size test pads to four: 0xA0
  // grows as "0", "A0", "0A0", "00A0", and 0 gives "0000". A larger code such as 0x1F600 simply
  // runs on to five digits.
  for (; code != 0 || digits.size() < 4; code >>= 4)
    digits.insert(digits.begin(), kDigits[code & 15]);
  return "U+" + digits;
}

std::string unicode_space_around_name(const InputWarning& warning) {
  // Any kind other than the "before" one is worded as "after", so the caller must pass only these
  // two kinds.
  const bool before = warning.kind == WarningKind::unicode_space_before_name;
  const std::string name = quoted(warning.name);
  // For these kinds `count` carries the code point of the space, not a number of things.
  const std::string space = code_point(warning.count);
  std::string message =
      filled(before ? tr("name {0} begins with the Unicode space {1}, which is part of the name")
                    : tr("name {0} ends with the Unicode space {1}, which is part of the name"),
             {name, space});
  // `hinted` is read only under this hint; otherwise the message ends after the statement, with no
  // suggestion.
  if (warning.hint == WarningHint::meant_name)
    message += filled(tr("; did you mean {0}?"), {quoted(warning.hinted)});
  return message;
}

std::string empty_name_in_scheme(const InputWarning& warning) {
  // An empty `hinted` means that there is no corrected line to offer, as for a lone comma, so the
  // advice is to write names or delete the line. Otherwise `hinted` is the text to suggest.
  if (warning.hinted.empty()) {
    return std::string(
        tr("sub-scheme holds only the empty name, which a lone comma gives; write names between "
           "the commas or delete the line"));
  }
  return filled(
      tr("sub-scheme holds the empty name, which two commas in a row or a comma at the start "
         "give; did you mean {0}?"),
      {quoted(warning.hinted)});
}

std::string blank_around_name(const InputWarning& warning) {
  const bool before = warning.kind == WarningKind::blank_before_name;
  // Only a space is tested for: any other value of `blank` is worded as a tab. Each of the four
  // cases has a whole sentence, so a translation need not fit a word into a fixed frame.
  const std::string_view text =
      warning.blank == ' ' ? (before ? tr("name {0} begins with a space, which is part of the name")
                                     : tr("name {0} ends with a space, which is part of the name"))
                           : (before ? tr("name {0} begins with a tab, which is part of the name")
                                     : tr("name {0} ends with a tab, which is part of the name"));
  std::string message = filled(text, {quoted(warning.name)});
  if (warning.hint == WarningHint::meant_name)
    message += filled(tr("; did you mean {0}?"), {quoted(warning.hinted)});
  return message;
}

// Builds the message from left to right: the statement, the other unknown names of the line, the
// hint. Name "B ", count 2 and the hint meant_name with "B" give: no sub-scheme holds 'B ' (nor 2
// other names of this line); did you mean 'B'?
std::string unknown_name(const InputWarning& warning) {
  std::string message = filled(tr("no sub-scheme holds {0}"), {quoted(warning.name)});
  // The count leaves out the name already shown, so 0 means that it is the only one and the
  // parenthesis is dropped.
  if (warning.count > 0) {
    message += filled(tr_n(" (nor {0} other name of this line)",
                           " (nor {0} other names of this line)", warning.count),
                      {std::to_string(warning.count)});
  }
  const std::string hinted = quoted(warning.hinted);
  switch (warning.hint) {
    case WarningHint::none:
      break;
    case WarningHint::meant_name:
      message += filled(tr("; did you mean {0}?"), {hinted});
      break;
    case WarningHint::other_case:
      message += filled(tr("; did you mean {0}? names are case-sensitive"), {hinted});
      break;
    case WarningHint::empty_name:
      // With nothing to suggest, only the cause is explained; quoting the empty text would ask
      // "did you mean ''?".
      if (warning.hinted.empty()) {
        message +=
            tr("; a comma at the start of a list or two commas in a row give the empty name");
      } else {
        message += filled(tr("; did you mean {0}? two commas in a row or a comma at the start "
                             "of a list give the empty name"),
                          {hinted});
      }
      break;
    // In "A-->B" the arrow is the last two of the three characters, which leaves "A-" as the name
    // on the left.
    case WarningHint::doubled_dash:
      message += filled(tr("; did you mean {0}? the arrow is \"->\", so \"-->\" leaves a '-' at "
                           "the end of the name"),
                        {hinted});
      break;
    // In this case and the next two the mistake is in the sub-scheme, not in the line warned
    // about. `found` is the name as the sub-scheme holds it and `hinted` what to write there: for
    // a dependency on B, ' B' and 'B'.
    case WarningHint::blank_in_scheme:
      message += filled(tr("; a sub-scheme holds {0}, whose spaces and tabs are part of the "
                           "name: write {1} there instead"),
                        {quoted(warning.found), hinted});
      break;
    case WarningHint::bracket_in_scheme:
      message += filled(tr("; a sub-scheme holds {0}, whose brackets are part of the name: "
                           "write {1} there instead"),
                        {quoted(warning.found), hinted});
      break;
    case WarningHint::separator_in_scheme:
      message += filled(tr("; a sub-scheme holds {0} as one name, but names are separated by "
                           "commas: write {1} there instead"),
                        {quoted(warning.found), hinted});
      break;
    // The two hints share one text, so the message does not tell them apart.
    case WarningHint::split_names:
    case WarningHint::separated_names:
      message += filled(tr("; did you mean {0}? names are separated by commas"), {hinted});
      break;
  }
  return message;
}

}  // namespace

std::string warning_message(const InputWarning& warning) {
  // There is no default label, so a compiler that checks switches over enums can report a kind
  // that has no text here.
  switch (warning.kind) {
    case WarningKind::utf8_byte_order_mark:
      return std::string(
          tr("the input begins with a UTF-8 byte-order mark, which is not read as part of the "
             "first name; the report echoes it as it is"));
    case WarningKind::utf16_byte_order_mark:
      return std::string(
          tr("the input begins with a UTF-16 byte-order mark: the file is probably UTF-16 text, "
             "which is not read as such; save it as UTF-8 or in the ANSI code page instead"));
    case WarningKind::nul_bytes:
      return std::string(
          tr("line holds NUL bytes: the file is probably UTF-16 text, which is not read as such; "
             "save it as UTF-8 or in the ANSI code page instead"));
    case WarningKind::unicode_space_before_name:
    case WarningKind::unicode_space_after_name:
      return unicode_space_around_name(warning);
    case WarningKind::comment_line:
      return std::string(
          tr("line begins with '#', but the input has no comments, so it is read as a "
             "sub-scheme; delete the line"));
    case WarningKind::empty_name_in_scheme:
      return empty_name_in_scheme(warning);
    case WarningKind::empty_right_side:
      return std::string(
          tr("dependency has nothing after \"->\", so it determines no name and always holds; "
             "write the names that it determines after \"->\""));
    case WarningKind::empty_left_side:
      return std::string(
          tr("dependency has nothing before \"->\", so it says that the names after it have one "
             "value in every row; write the names that determine them before \"->\""));
    case WarningKind::case_variants:
      // Here `hinted` is the second spelling found, not a suggestion: neither of the two is
      // preferred.
      return filled(
          tr("the sub-schemes hold both {0} and {1}, names that differ only in letter case; "
             "names are case-sensitive, so write the one you mean in every sub-scheme"),
          {quoted(warning.name), quoted(warning.hinted)});
    case WarningKind::blank_line:
      return std::string(
          tr("line holds only spaces or tabs; it is not empty, so it is read as a sub-scheme and "
             "does not end the sub-schemes"));
    case WarningKind::blank_before_name:
    case WarningKind::blank_after_name:
      return blank_around_name(warning);
    case WarningKind::arrow_in_scheme:
      return std::string(
          tr("sub-scheme line holds \"->\"; dependencies belong after the empty line that ends "
             "the sub-schemes"));
    case WarningKind::empty_input:
      return std::string(tr("the input is empty: no sub-scheme and no dependency was read"));
    case WarningKind::no_empty_line:
      // A line other than 0 is the place where the empty line is probably missing. The text says
      // "before this line" and relies on write_warning to print the number in front.
      if (warning.line != 0) {
        return std::string(
            tr("no dependency was read: the input has no empty line, so every line was read as "
               "a sub-scheme; the empty line between the sub-schemes and the dependencies is "
               "probably missing before this line"));
      }
      // Without such a line, `count` is the number of lines in the input. The choice is made here
      // and not by tr_n, since neither text shows the number.
      return std::string(
          warning.count == 1
              ? tr("no dependency was read: the input has no empty line, so its one line was "
                   "read as a sub-scheme")
              : tr("no dependency was read: the input has no empty line, so all its lines were "
                   "read as sub-schemes"));
    case WarningKind::no_dependency_after_separator:
      return std::string(
          tr("no dependency was read: the dependencies end at their first empty line, and this "
             "line right after the sub-schemes is empty too"));
    case WarningKind::no_line_after_schemes:
      return std::string(
          tr("no dependency was read: no line follows the empty line that ends the sub-schemes"));
    case WarningKind::unknown_name:
      return unknown_name(warning);
    case WarningKind::unread_lines:
      return filled(tr_n("{0} line after the empty line at line {1} was not read: the "
                         "dependencies end at their first empty line",
                         "{0} lines after the empty line at line {1} were not read: the "
                         "dependencies end at their first empty line",
                         warning.count),
                    {std::to_string(warning.count), std::to_string(warning.line - 1)});
    case WarningKind::utf8_input:
      return std::string(
          tr("the input is UTF-8 text, but the report's verdict is written in ISO 8859-2, so "
             "no one encoding shows the whole report; give --utf8-report to write the verdict "
             "in UTF-8"));
    case WarningKind::input_not_utf8:
      return std::string(
          tr("line is not UTF-8 text, but --utf8-report writes the verdict in UTF-8, so no "
             "one encoding shows the whole report; save the input as UTF-8, or leave out "
             "--utf8-report to write the verdict in ISO 8859-2"));
  }
  // Reached only when no case matched. The text is then empty, but write_warning still writes its
  // prefix and a line end.
  return {};
}

void write_warning(std::ostream& err, const InputWarning& warning, std::string_view input) {
  err << "fdpreserve: " << input;
  if (warning.line > 0) err << ':' << warning.line;
  // The translated piece brings its own leading colon, so it fits after the input name as well as
  // after a line number.
  err << tr(": warning: ") << warning_message(warning) << '\n';
}

void write_warnings(std::ostream& err, const InputWarnings& warnings, std::string_view input) {
  // There may be fewer records than the limit, and the loop must not index past them.
  const std::size_t shown = std::min(warnings.records().size(), kShownWarnings);
  for (std::size_t i = 0; i < shown; ++i) write_warning(err, warnings.records()[i], input);
  write_warnings_not_shown(err, warnings, input);
}

void write_warnings_not_shown(std::ostream& err, const InputWarnings& warnings,
                              std::string_view input) {
  // Works from the total alone, not from the records: 25 warnings with a limit of 20 give 5 more,
  // and exactly 20 give no line. The test also keeps the subtraction from wrapping below zero.
  if (warnings.count() > kShownWarnings) {
    const std::size_t count = warnings.count() - kShownWarnings;
    err << "fdpreserve: " << input
        << filled(tr(": warning: {0} more warnings not shown"), {std::to_string(count)}) << '\n';
  }
}

}  // namespace fdpreserve
