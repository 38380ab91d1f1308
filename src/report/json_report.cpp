/*
 * Turns a finished run into one JSON document, streamed in parts instead of being built whole in
 * memory. The head object is dumped with its closing brace swapped for a comma; the arrays for
 * warnings, sub-schemes, dependencies and rules then follow, and a last brace closes the document.
 * Each array lives in its own block, because the array writer prints its closing bracket on
 * destruction and the separating comma must come after that. Names and messages pass through a
 * UTF-8 conversion first, since the JSON library's dump() throws on invalid UTF-8.
 */
#include "report/json_report.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/explanation.h"
#include "format/attribute_list.h"
#include "format/dependency_line.h"
#include "report/utf8_text.h"
#include "report/warning_text.h"
#include "run/run_accounts.h"

namespace fdpreserve {

namespace {

// Insertion order, so that each record reads in the order doc/json.md gives.
using Json = nlohmann::ordered_json;

// Scripts match on these strings, so changing one changes the output format. The switch has no
// default, which lets a compiler that checks enum switches point out a kind added without a
// string.
const char* warning_kind(WarningKind kind) {
  switch (kind) {
    case WarningKind::utf8_byte_order_mark:
      return "utf8_byte_order_mark";
    case WarningKind::utf16_byte_order_mark:
      return "utf16_byte_order_mark";
    case WarningKind::nul_bytes:
      return "nul_bytes";
    case WarningKind::blank_line:
      return "blank_line";
    case WarningKind::blank_before_name:
      return "blank_before_name";
    case WarningKind::blank_after_name:
      return "blank_after_name";
    case WarningKind::unicode_space_before_name:
      return "unicode_space_before_name";
    case WarningKind::unicode_space_after_name:
      return "unicode_space_after_name";
    case WarningKind::comment_line:
      return "comment_line";
    case WarningKind::empty_name_in_scheme:
      return "empty_name_in_scheme";
    case WarningKind::arrow_in_scheme:
      return "arrow_in_scheme";
    case WarningKind::empty_input:
      return "empty_input";
    case WarningKind::no_empty_line:
      return "no_empty_line";
    case WarningKind::no_dependency_after_separator:
      return "no_dependency_after_separator";
    case WarningKind::no_line_after_schemes:
      return "no_line_after_schemes";
    case WarningKind::unknown_name:
      return "unknown_name";
    case WarningKind::empty_right_side:
      return "empty_right_side";
    case WarningKind::empty_left_side:
      return "empty_left_side";
    case WarningKind::case_variants:
      return "case_variants";
    case WarningKind::unread_lines:
      return "unread_lines";
    case WarningKind::utf8_input:
      return "utf8_input";
    case WarningKind::input_not_utf8:
      return "input_not_utf8";
  }
  return "unknown";
}

const char* warning_hint(WarningHint hint) {
  switch (hint) {
    case WarningHint::none:
      return "none";
    case WarningHint::meant_name:
      return "meant_name";
    case WarningHint::other_case:
      return "other_case";
    case WarningHint::empty_name:
      return "empty_name";
    case WarningHint::doubled_dash:
      return "doubled_dash";
    case WarningHint::blank_in_scheme:
      return "blank_in_scheme";
    case WarningHint::bracket_in_scheme:
      return "bracket_in_scheme";
    case WarningHint::separator_in_scheme:
      return "separator_in_scheme";
    case WarningHint::split_names:
      return "split_names";
    case WarningHint::separated_names:
      return "separated_names";
  }
  return "none";
}

// Called just for a run that is not ok(); a successful run gets a null "error" instead of an
// object with the kind "none".
const char* error_kind(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::none:
      return "none";
    case ErrorKind::input_open:
      return "input_open";
    case ErrorKind::input_read:
      return "input_read";
    case ErrorKind::input_changed:
      return "input_changed";
    case ErrorKind::report_is_input:
      return "report_is_input";
    case ErrorKind::report_create:
      return "report_create";
    case ErrorKind::report_in_use:
      return "report_in_use";
    case ErrorKind::report_write:
      return "report_write";
    case ErrorKind::output_write:
      return "output_write";
    case ErrorKind::dependency_line:
      return "dependency_line";
    case ErrorKind::warnings:
      return "warnings";
    case ErrorKind::out_of_memory:
      return "out_of_memory";
  }
  return "none";
}

// The length of a UTF-8 sequence cut short at the end of `bytes`: a lead
// byte followed by fewer continuation bytes than it needs; 0 when there is
// none.
std::size_t cut_sequence(std::string_view bytes) {
  // Looks back three bytes at most: the longest UTF-8 sequence has four, so a cut one leaves no
  // more than three. For an end of E2 82, back = 1 finds a continuation byte and goes on, back = 2
  // finds the lead byte E2, which needs 3, and the result is 2. For the complete C5 91, the lead
  // byte needs 2 and has 2, so the result is 0.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    // C0 and C1 never start a valid sequence, so they count as single bytes, like ASCII. The
    // caller checks the shortened text with is_utf8(), so this length need not prove the bytes
    // valid.
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

// A name that a warning keeps, as UTF-8. Only the first kShownBytes bytes
// are kept, so a UTF-8 name may end in a character cut in two: that part is
// dropped, rather than the whole name read as ISO 8859-2.
std::string warning_name(const ShownBytes& name) {
  std::string_view head = name.head();
  // A name kept in full is not shortened: an incomplete sequence at its end is then part of the
  // name itself, not an effect of the cut.
  if (name.size() > head.size() && !is_utf8(head)) {
    const std::string_view whole = head.substr(0, head.size() - cut_sequence(head));
    // The shorter text is taken only if dropping the tail makes it valid. Otherwise the head keeps
    // all its bytes for as_utf8().
    if (whole.size() < head.size() && is_utf8(whole)) head = whole;
  }
  return as_utf8(head);
}

Json warning_record(const InputWarning& warning) {
  Json record;
  // Line numbers start at 1, so 0 means that the warning belongs to no single line, and the field
  // becomes null.
  record["line"] = warning.line != 0 ? Json(warning.line) : Json(nullptr);
  record["kind"] = warning_kind(warning.kind);
  record["message"] = as_utf8(warning_message(warning));
  // The extra "_bytes" field appears only when the name was cut, and gives its full length in
  // input bytes. A 300-byte name under "name" thus gets "name_bytes": 300, while a short one has
  // no such field.
  const auto add_name = [&](const char* key, const ShownBytes& name) {
    record[key] = warning_name(name);
    if (name.size() > name.head().size()) record[std::string(key) + "_bytes"] = name.size();
  };
  // Only these kinds put out `warning.name`; for the others the "name" field is left out, not
  // written empty.
  switch (warning.kind) {
    case WarningKind::blank_before_name:
    case WarningKind::blank_after_name:
    case WarningKind::unicode_space_before_name:
    case WarningKind::unicode_space_after_name:
    case WarningKind::unknown_name:
    case WarningKind::case_variants:
      add_name("name", warning.name);
      break;
    default:
      break;
  }
  if (warning.hint != WarningHint::none) {
    record["hint"] = warning_hint(warning.hint);
    add_name("hinted", warning.hinted);
    if (!warning.found.empty()) add_name("found", warning.found);
  }
  return record;
}

// The names of a comma list in the order written, repeats included.
Json written(std::string_view list) {
  Json names = Json::array();
  for (std::string_view name : written_names(list)) names.push_back(as_utf8(name));
  return names;
}

// Writes one array of the document, a record a line: `"key":[` on the line
// before, `]` on the line after.
class ArrayWriter {
 public:
  // The key is written without escaping, so it must be plain text that needs none. A caller has to
  // put any comma between two arrays itself.
  ArrayWriter(std::ostream& out, std::string_view key) : out_(out) { out_ << '"' << key << "\":["; }
  // An array without records closes on the same line, as `"rules":[]`.
  ~ArrayWriter() { out_ << (empty_ ? "]" : "\n]"); }
  // A copy would print a second closing bracket when destroyed.
  ArrayWriter(const ArrayWriter&) = delete;
  ArrayWriter& operator=(const ArrayWriter&) = delete;

  void add(const Json& record) {
    // The comma goes in front of a record, as it is not known when writing one whether another
    // follows. dump() without an indent gives a single line, because line breaks inside strings
    // are escaped.
    out_ << (empty_ ? "\n" : ",\n") << record.dump();
    empty_ = false;
  }

 private:
  std::ostream& out_;
  bool empty_ = true;
};

// Makes the records of the accounts: statuses, certificates, steps, rules.
class AccountRecords {
 public:
  explicit AccountRecords(const RunAccounts& accounts)
      : accounts_(accounts), explanation_(accounts.explanation()) {}

  // The names of a set, in name order (byte order).
  Json set(analysis::Id set) {
    // `names_` is scratch space that the next call overwrites, so the names are copied into the
    // JSON array before returning.
    explanation_.names_in_order(explanation_.set(set), names_);
    Json shown = Json::array();
    for (std::string_view name : names_) shown.push_back(as_utf8(name));
    return shown;
  }

  // Serves both the derivation of a dependency and that of a rule; `begin` and `end` bound the
  // range of steps to write.
  Json steps(analysis::Id begin, analysis::Id end) {
    Json steps = Json::array();
    for (const analysis::Explanation::Step& step : explanation_.steps(begin, end)) {
      Json record;
      switch (step.source()) {
        case analysis::StepSource::scheme:
          record["by"] = "sub_scheme";
          record["line"] = accounts_.scheme_line(step.id);
          break;
        case analysis::StepSource::line:
          record["by"] = "dependency";
          record["line"] = accounts_.dependency_line(step.id);
          break;
        case analysis::StepSource::reached:
          record["by"] = "reached_set";
          record["line"] = accounts_.dependency_line(step.id);
          break;
        case analysis::StepSource::rule:
          record["by"] = "rule";
          // Rule ids count from 0 and are shown from 1, matching the "rule" field that rule()
          // writes. An id of 3 with a second id of 0 gives [4, 1]; without a second id the array
          // holds one number.
          record["rules"] = Json::array({step.id + 1});
          if (step.second() != analysis::kNoId) record["rules"].push_back(step.second() + 1);
          break;
      }
      record["from"] = set(step.from);
      record["adds"] = set(step.added);
      const auto lines = explanation_.lines(step);
      if (!lines.empty()) {
        Json numbers = Json::array();
        for (analysis::Id line : lines) numbers.push_back(accounts_.dependency_line(line));
        record["lines"] = std::move(numbers);
      }
      steps.push_back(std::move(record));
    }
    return steps;
  }

  // Adds the status of the dependency entry, and its certificate or its
  // reached set unless the line repeats line `first_line`.
  void account(Json& record, std::size_t entry, std::size_t number, std::size_t first_line) {
    const analysis::Id index = accounts_.position(entry);
    const analysis::Explanation::Account& account = explanation_.account(index);
    // Set before the check for a repeat, so that a repeated line still carries its status.
    record["status"] = account.kind == analysis::Explanation::Kind::lost ? "lost" : "preserved";
    if (first_line != number) {
      record["repeats"] = first_line;
      return;
    }
    Json certificate;
    switch (account.kind) {
      case analysis::Explanation::Kind::left_holds:
        certificate["kind"] = "trivial";
        break;
      case analysis::Explanation::Kind::held:
        certificate["kind"] = "sub_scheme";
        certificate["line"] = accounts_.scheme_line(account.scheme());
        break;
      case analysis::Explanation::Kind::derived:
        certificate["kind"] = "derivation";
        certificate["steps"] = steps(account.steps_begin(), account.steps_end());
        break;
      case analysis::Explanation::Kind::lost:
        record["reached"] = set(account.reached());
        record["missing"] = set(account.missing());
        // Returns instead of breaking, so that a lost dependency gets no "certificate" field.
        return;
    }
    record["certificate"] = std::move(certificate);
  }

  // `number` is the index from 0.
  Json rule(std::size_t number) {
    const analysis::Explanation::Rule& rule = explanation_.rules()[number];
    Json record;
    record["rule"] = number + 1;
    record["left"] = set(rule.left);
    record["right"] = set(rule.right);
    record["steps"] = steps(rule.steps_begin, rule.steps_end);
    return record;
  }

 private:
  // Both references point into the run's result, which must outlive this object.
  const RunAccounts& accounts_;
  const analysis::Explanation& explanation_;
  std::vector<std::string_view> names_;
};

}  // namespace

void write_json(std::ostream& out, const RunResult& result) {
  Json head;
  head["version"] = kJsonVersion;
  if (result.verdict) {
    head["verdict"] = *result.verdict == Verdict::preserved ? "preserved" : "not_preserved";
  } else {
    head["verdict"] = nullptr;
  }
  if (result.ok()) {
    head["error"] = nullptr;
  } else {
    // The library reads a braced list of pairs that start with a string as an object, here with
    // the fields "kind" and "message".
    head["error"] = {{"kind", error_kind(result.kind)}, {"message", as_utf8(result.error)}};
  }
  head["warning_count"] = result.warnings.count();
  // The head's fields, then the arrays, each on lines of their own.
  std::string text = head.dump();
  // The dump ends in the head's closing brace; replacing it with a comma keeps the object open for
  // the arrays. The brace written at the very end closes it.
  text.back() = ',';
  out << text << '\n';
  {
    ArrayWriter warnings(out, "warnings");
    for (const InputWarning& warning : result.warnings.records()) {
      warnings.add(warning_record(warning));
    }
  }
  const InputLines& lines = result.lines;
  // Without kept text the records are still written, with their line numbers but empty name
  // arrays.
  const bool text_kept = lines.has_text();
  out << ",\n";
  {
    ArrayWriter schemes(out, "sub_schemes");
    for (std::size_t number = 1; number <= lines.size(); ++number) {
      const LineRecord line = lines[number];
      if (line.kind != LineKind::scheme) continue;
      Json record;
      record["line"] = number;
      record["names"] = text_kept ? written(lines.text(number)) : Json::array();
      if (line.first_line != number) record["repeats"] = line.first_line;
      schemes.add(record);
    }
  }
  // Stays empty for a run without accounts: each dependency then has a null status and the "rules"
  // array is empty, so the document keeps the same top-level fields.
  std::optional<AccountRecords> accounts;
  if (result.accounts) accounts.emplace(*result.accounts);
  out << ",\n";
  {
    ArrayWriter dependencies(out, "dependencies");
    for (std::size_t number = 1; number <= lines.size(); ++number) {
      const LineRecord line = lines[number];
      if (line.kind != LineKind::dependency) continue;
      Json record;
      record["line"] = number;
      if (text_kept) {
        const std::string_view text = lines.text(number);
        // The sides come from the line's text, not from the stored sets, which keeps the written
        // order and repeated names.
        const DependencySides sides = sides_at(text, find_arrow(text));
        record["left"] = written(sides.left);
        record["right"] = written(sides.right);
      } else {
        record["left"] = Json::array();
        record["right"] = Json::array();
      }
      if (accounts) {
        accounts->account(record, line.entry, number, line.first_line);
      } else {
        record["status"] = nullptr;
      }
      dependencies.add(record);
    }
  }
  out << ",\n";
  {
    ArrayWriter rules(out, "rules");
    if (accounts) {
      for (std::size_t rule = 0; rule < result.accounts->explanation().rules().size(); ++rule) {
        rules.add(accounts->rule(rule));
      }
    }
  }
  out << "}\n";
}

}  // namespace fdpreserve
