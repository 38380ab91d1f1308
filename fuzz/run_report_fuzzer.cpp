// Fuzzes a whole run in memory: arbitrary input bytes go through the line
// reader, the parser, the containers and the analysis, and the report is
// checked against the lines an independent model of the input format
// expects: the decomposition lines, an empty line, the dependency lines, an
// empty line and one verdict, or, after a dependency line without "->", the
// lines up to that one and no verdict. The same run with the warnings and
// the explanation watching must give the same report, at most kShown
// warnings and a count, and one account per dependency line. Inputs with
// more than kMaxSchemes sub-schemes or kMaxDependencies dependencies are
// skipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/preservation.h"
#include "attributes/containers.h"
#include "attributes/parse_attribute_list.h"
#include "driver/byte_io.h"
#include "driver/explain_report.h"
#include "driver/report_writer.h"
#include "driver/run.h"
#include "driver/warnings.h"
#include "fuzz_check.h"
#include "support/memory_io.h"

namespace {

using namespace fdpreserve;
using fdpreserve::fuzz::check;
using fdpreserve::testing_support::MemorySource;
using fdpreserve::testing_support::StringSink;

constexpr std::size_t kMaxSchemes = 16;
constexpr std::size_t kMaxDependencies = 16;

// The lines of the input as the tool reads them: 0x1A ends the input, LF
// ends a line, a CR right before the LF is dropped, and a last line needs
// no line end.
std::vector<std::string> lines_of(std::string_view input) {
  input = input.substr(0, input.find('\x1A'));
  std::vector<std::string> lines;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return lines;
}

struct ExpectedRun {
  std::vector<std::string> report_lines;  // without the verdict
  Decomposition decomposition;
  DependencyTable table;
  std::size_t dependency_lines = 0;
  bool stops_at_bad_line = false;
};

ExpectedRun expected_run(const std::vector<std::string>& lines) {
  ExpectedRun run;
  std::size_t next = 0;
  for (; next < lines.size() && !lines[next].empty(); ++next) {
    run.report_lines.push_back(lines[next]);
    run.decomposition.insert(parse_attribute_list(lines[next]));
  }
  run.report_lines.emplace_back();
  if (next < lines.size()) ++next;  // the empty line that ended the section
  for (; next < lines.size() && !lines[next].empty(); ++next) {
    const std::string_view line = lines[next];
    run.report_lines.emplace_back(line);
    const std::size_t arrow = line.find("->");
    if (arrow == std::string_view::npos) {
      run.stops_at_bad_line = true;
      return run;
    }
    run.table.insert(Dependency{parse_attribute_list(line.substr(0, arrow)),
                                parse_attribute_list(line.substr(arrow + 2))});
    ++run.dependency_lines;
  }
  run.report_lines.emplace_back();
  return run;
}

std::string report_of(const std::vector<std::string>& lines, std::string_view line_end) {
  std::string report;
  for (const std::string& line : lines) {
    report += line;
    report += line_end;
  }
  return report;
}

std::string verdict_line(Verdict verdict) {
  std::string line(verdict == Verdict::not_preserved ? kNegationPrefix : "");
  line += kVerdictWord;
  return line;
}

void check_run(std::string_view input, const ExpectedRun& expected, LineEnd line_end) {
  MemorySource source(input);
  StringSink sink;
  const RunResult result = run_report(source, sink, RunNames{"in.txt", "out.txt"}, line_end);
  std::vector<std::string> lines = expected.report_lines;
  if (expected.stops_at_bad_line) {
    check(!result.ok(), "a dependency line without \"->\" stops the run");
    check(result.error.rfind("in.txt:", 0) == 0, "the message names the input file");
  } else {
    check(result.ok() && result.error.empty(), "a run without a bad line gives a verdict");
    const bool preserved = preserves_dependencies(expected.decomposition, expected.table);
    check(*result.verdict == (preserved ? Verdict::preserved : Verdict::not_preserved),
          "the verdict is the analysis of the lines read");
    lines.push_back(verdict_line(*result.verdict));
  }
  check(sink.bytes() == report_of(lines, line_end == LineEnd::crlf ? "\r\n" : "\n"),
        "the report holds the expected lines");

  MemorySource observed_source(input);
  StringSink observed_sink;
  std::ostringstream warnings_text;
  std::ostringstream explanation_text;
  InputWarnings warnings(warnings_text, "in.txt");
  ExplainReport explanation(explanation_text);
  RunObservers observers;
  observers.add(warnings);
  observers.add(explanation);
  const RunResult observed =
      run_report(observed_source, observed_sink, RunNames{"in.txt", "out.txt"}, line_end,
                 preserves_dependencies, &observers);
  warnings.finish();
  check(observed.verdict == result.verdict && observed.error == result.error,
        "observers leave the outcome alone");
  check(observed_sink.bytes() == sink.bytes(), "observers leave the report alone");
  const std::string shown = warnings_text.str();
  check(static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n')) <=
            InputWarnings::kShown + 1,
        "at most kShown warnings and a count");
  if (result.ok()) {
    const std::string text = explanation_text.str();
    std::size_t accounts = 0;
    for (std::size_t at = 0; (at = text.find("\nline ", at)) != std::string::npos; ++at) ++accounts;
    accounts += text.starts_with("line ") ? 1 : 0;
    check(accounts == expected.dependency_lines, "one account per dependency line");
    check(text.ends_with(*result.verdict == Verdict::preserved
                             ? "verdict: " + std::string(kExplainedPreserved) + "\n"
                             : "verdict: " + std::string(kExplainedNotPreserved) + "\n"),
          "the explanation ends with the verdict of the report");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ExpectedRun expected = expected_run(lines_of(input));
  // The analysis costs up to the product of the two counts and more; larger
  // instances would only slow the search down, and preservation_fuzzer
  // covers the analysis.
  if (expected.decomposition.size() > kMaxSchemes || expected.table.size() > kMaxDependencies) {
    return 0;
  }
  check_run(input, expected, LineEnd::lf);
  check_run(input, expected, LineEnd::crlf);
  return 0;
}
