#include "report/warning_text.h"

#include <algorithm>
#include <ostream>

#include "format/escaping.h"

namespace fdpreserve {

namespace {

std::string quoted(const ShownBytes& name) { return shown_in_message(name, Escapes::text, "'"); }

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string blank_around_name(const InputWarning& warning) {
  std::string message =
      "name " + quoted(warning.name) +
      (warning.kind == WarningKind::blank_before_name ? " begins with " : " ends with ") +
      (warning.blank == ' ' ? "a space" : "a tab") + ", which is part of the name";
  if (warning.hint == WarningHint::meant_name) {
    message += "; did you mean " + quoted(warning.hinted) + "?";
  }
  return message;
}

std::string unknown_name(const InputWarning& warning) {
  std::string message = "no sub-scheme holds " + quoted(warning.name);
  if (warning.count > 0)
    message += " (nor " + plural(warning.count, "other name", "other names") + " of this line)";
  switch (warning.hint) {
    case WarningHint::none:
      break;
    case WarningHint::meant_name:
      message += "; did you mean " + quoted(warning.hinted) + "?";
      break;
    case WarningHint::empty_name:
      message += "; a comma at the start of a list or two commas in a row give the empty name";
      break;
    case WarningHint::decorated_in_scheme:
      message += "; a sub-scheme holds " + quoted(warning.hinted) +
                 ", but spaces, brackets and a byte-order mark are part of a name";
      break;
    case WarningHint::split_names:
      message += "; did you mean " + quoted(warning.hinted) + "? names are separated by commas";
      break;
  }
  return message;
}

}  // namespace

std::string warning_message(const InputWarning& warning) {
  switch (warning.kind) {
    case WarningKind::utf8_byte_order_mark:
      return "the input begins with a UTF-8 byte-order mark, which is read as part of the first "
             "name; save the file as UTF-8 without a byte-order mark";
    case WarningKind::utf16_byte_order_mark:
    case WarningKind::nul_bytes:
      return std::string(warning.kind == WarningKind::utf16_byte_order_mark
                             ? "the input begins with a UTF-16 byte-order mark"
                             : "line holds NUL bytes") +
             ": the file is probably UTF-16 text, which is not read as such; save it as UTF-8 or "
             "in the ANSI code page instead";
    case WarningKind::blank_line:
      return "line holds only spaces or tabs; it is not empty, so it is read as a sub-scheme and "
             "does not end the sub-schemes";
    case WarningKind::blank_before_name:
    case WarningKind::blank_after_name:
      return blank_around_name(warning);
    case WarningKind::arrow_in_scheme:
      return "sub-scheme line holds \"->\"; dependencies belong after the empty line that ends "
             "the sub-schemes";
    case WarningKind::empty_input:
      return "the input is empty: no sub-scheme and no dependency was read";
    case WarningKind::no_empty_line:
      if (warning.line != 0) {
        return "no dependency was read: the input has no empty line, so every line was read as "
               "a sub-scheme; the empty line between the sub-schemes and the dependencies is "
               "probably missing before this line";
      }
      return "no dependency was read: the input has no empty line, so " +
             std::string(warning.count == 1 ? "its one line was read as a sub-scheme"
                                            : "all its lines were read as sub-schemes");
    case WarningKind::no_dependency_after_separator:
      return "no dependency was read: the dependencies end at their first empty line, and this "
             "line right after the sub-schemes is empty too";
    case WarningKind::no_line_after_schemes:
      return "no dependency was read: no line follows the empty line that ends the sub-schemes";
    case WarningKind::unknown_name:
      return unknown_name(warning);
    case WarningKind::unread_lines:
      return plural(warning.count, "line", "lines") + " after the empty line at line " +
             std::to_string(warning.line - 1) + (warning.count == 1 ? " was" : " were") +
             " not read: the dependencies end at their first empty line";
  }
  return {};
}

void write_warning(std::ostream& err, const InputWarning& warning, std::string_view input) {
  err << "fdpreserve: " << input;
  if (warning.line > 0) err << ':' << warning.line;
  err << ": warning: " << warning_message(warning) << '\n';
}

void write_warnings(std::ostream& err, const InputWarnings& warnings, std::string_view input) {
  const std::size_t shown = std::min(warnings.records().size(), kShownWarnings);
  for (std::size_t i = 0; i < shown; ++i) write_warning(err, warnings.records()[i], input);
  write_warnings_not_shown(err, warnings, input);
}

void write_warnings_not_shown(std::ostream& err, const InputWarnings& warnings,
                              std::string_view input) {
  if (warnings.count() > kShownWarnings) {
    err << "fdpreserve: " << input << ": warning: " << warnings.count() - kShownWarnings
        << " more warnings not shown\n";
  }
}

}  // namespace fdpreserve
