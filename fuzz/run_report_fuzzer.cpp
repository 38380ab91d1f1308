// Fuzzes a whole run in memory: arbitrary input bytes go through the line
// reader, the parser, the containers and the analysis, and the report is
// checked against the lines an independent model of the input format
// expects: the decomposition lines, an empty line, the dependency lines, an
// empty line and one verdict, or, after a dependency line without "->", the
// lines up to that one and no verdict. The same run with the warnings and
// the explanation recorded must give the same report, at most kShown
// warnings and a count, and one account per dependency line. Inputs with
// more than kMaxSchemes sub-schemes or kMaxDependencies dependencies are
// skipped.
//
// The input also chooses the faults. A byte 0x1A ends the input for the
// tool, so whatever follows the first one is never part of a line: it holds
// the fault plan (see FaultPlan). The input is handed to the run as a whole,
// plan included, in reads of the sizes the plan gives; a read may fail after
// a chosen number of bytes, and a write or a flush of the report at a chosen
// call. After a fault, the report must hold exactly the lines whose flush
// succeeded, at most the fragment of the failed line after them, no verdict,
// and the run must say why it stopped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "attributes/containers.h"
#include "attributes/parse_attribute_list.h"
#include "engine/preservation.h"
#include "format/dependency_line.h"
#include "fuzz_check.h"
#include "io/byte_io.h"
#include "report/explanation_text.h"
#include "report/report_text.h"
#include "report/warning_text.h"
#include "run/report_writer.h"
#include "run/run.h"

namespace {

using namespace fdpreserve;
using fdpreserve::fuzz::check;

constexpr std::size_t kMaxSchemes = 16;
constexpr std::size_t kMaxDependencies = 16;
constexpr char kEndOfFile = '\x1A';

// The faults of one run, read from the bytes after the first 0x1A in this
// order; a field the bytes do not reach, or a 16-bit field of 0xffff, means
// no such fault:
//   2 bytes (little-endian)  the input bytes handed out before every read fails;
//   2 bytes                  the call to the report (writes and flushes,
//                            counted from 0) that fails, and every one after it;
//   1 byte                   how many bytes a failing write stores first;
//   the rest                 the sizes of the reads, cycled; 0 or none means
//                            as many bytes as the reader asks for.
struct FaultPlan {
  std::optional<std::size_t> read_error_after;
  std::optional<std::size_t> failing_call;
  std::size_t kept_bytes = 0;
  std::string_view read_sizes;
};

FaultPlan plan_of(std::string_view input) {
  FaultPlan plan;
  const std::size_t mark = input.find(kEndOfFile);
  if (mark == std::string_view::npos) return plan;
  std::string_view bytes = input.substr(mark + 1);
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const auto take_16 = [&]() -> std::optional<std::size_t> {
    if (bytes.size() < 2) {
      bytes = {};
      return std::nullopt;
    }
    const std::size_t value = byte(0) | std::size_t{byte(1)} << 8;
    bytes.remove_prefix(2);
    if (value == 0xffff) return std::nullopt;
    return value;
  };
  plan.read_error_after = take_16();
  plan.failing_call = take_16();
  if (!bytes.empty()) {
    plan.kept_bytes = byte(0);
    bytes.remove_prefix(1);
  }
  plan.read_sizes = bytes;
  return plan;
}

// The report device: keeps every byte written, fails the planned call and
// every one after it, and remembers how much had been flushed.
class PlannedSink final : public ByteSink {
 public:
  explicit PlannedSink(const FaultPlan& plan) : plan_(plan) {}

  std::error_code write(std::string_view bytes) override {
    if (fails_now()) {
      bytes_.append(bytes.substr(0, std::min(plan_.kept_bytes, bytes.size())));
      return std::make_error_code(std::errc::no_space_on_device);
    }
    bytes_.append(bytes);
    return {};
  }

  std::error_code flush() override {
    if (fails_now()) return std::make_error_code(std::errc::io_error);
    flushed_ = bytes_.size();
    return {};
  }

  const std::string& bytes() const { return bytes_; }
  std::size_t flushed() const { return flushed_; }
  bool failed() const { return failed_; }

 private:
  bool fails_now() {
    // A run stops at its first failed write or flush.
    check(!failed_, "nothing is written to the report after a failed write or flush");
    failed_ = plan_.failing_call == calls_++;
    return failed_;
  }

  const FaultPlan& plan_;
  std::string bytes_;
  std::size_t flushed_ = 0;
  std::size_t calls_ = 0;
  bool failed_ = false;
};

// The input device: hands out the input in reads of the planned sizes and
// fails every read after the planned byte count. It also checks how the run
// reads: never again after the end, a read error or the end-of-file byte,
// and never while a report line waits unflushed, since the run may then wait
// for input indefinitely (a terminal, a pipe).
class PlannedSource final : public ByteSource {
 public:
  PlannedSource(std::string_view bytes, const FaultPlan& plan, const PlannedSink& report)
      : rest_(bytes), plan_(plan), report_(report) {}

  std::size_t read(std::span<char> buffer, std::error_code& error) override {
    check(!ended_, "nothing is read after the end of the input, a read error or 0x1A");
    check(report_.flushed() == report_.bytes().size(),
          "every report line is flushed before the run reads more input");
    std::size_t count = std::min(buffer.size(), rest_.size());
    if (!plan_.read_sizes.empty()) {
      const auto size =
          static_cast<std::uint8_t>(plan_.read_sizes[reads_ % plan_.read_sizes.size()]);
      if (size != 0) count = std::min<std::size_t>(count, size);
    }
    ++reads_;
    if (plan_.read_error_after) {
      const std::size_t left = *plan_.read_error_after - handed_out_;
      if (left == 0) {
        ended_ = true;
        error = std::make_error_code(std::errc::io_error);
        return 0;
      }
      count = std::min(count, left);
    }
    std::copy_n(rest_.data(), count, buffer.data());
    ended_ = count == 0 || rest_.substr(0, count).find(kEndOfFile) != std::string_view::npos;
    rest_.remove_prefix(count);
    handed_out_ += count;
    return count;
  }

 private:
  std::string_view rest_;
  const FaultPlan& plan_;
  const PlannedSink& report_;
  std::size_t reads_ = 0;
  std::size_t handed_out_ = 0;
  bool ended_ = false;
};

// The lines of the input as the tool reads them: 0x1A ends the input, LF
// ends a line, a CR right before the LF is dropped, and a last line needs
// no line end. A read error ends the input too, and drops a last line
// that has no line end.
struct InputLines {
  std::vector<std::string> lines;
  bool read_error = false;
};

InputLines lines_of(std::string_view input, const FaultPlan& plan) {
  InputLines seen;
  input = input.substr(0, input.find(kEndOfFile));
  if (plan.read_error_after && *plan.read_error_after <= input.size()) {
    input = input.substr(0, *plan.read_error_after);
    seen.read_error = true;
  }
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos && seen.read_error) break;
    std::string line(input.substr(0, end));
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.pop_back();
    seen.lines.push_back(std::move(line));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return seen;
}

enum class Stop { verdict, bad_line, read_error };

struct ExpectedRun {
  std::vector<std::string> report_lines;  // without the verdict
  Decomposition decomposition;
  DependencyTable table;
  std::size_t dependency_lines = 0;
  Stop stop = Stop::verdict;
  std::size_t bad_line_number = 0;
};

ExpectedRun expected_run(const InputLines& input) {
  const std::vector<std::string>& lines = input.lines;
  ExpectedRun run;
  // Each section ends at its empty line, at the end of the input, or at a
  // read error, which ends the run instead.
  const auto section_ends = [&](std::size_t next) {
    if (next == lines.size() && input.read_error) {
      run.stop = Stop::read_error;
      return false;
    }
    run.report_lines.emplace_back();
    return true;
  };
  std::size_t next = 0;
  for (; next < lines.size() && !lines[next].empty(); ++next) {
    run.report_lines.push_back(lines[next]);
    // A byte-order mark at the start is echoed, but is no part of a name.
    std::string_view scheme = lines[next];
    if (next == 0 && scheme.starts_with("\xEF\xBB\xBF")) scheme.remove_prefix(3);
    run.decomposition.insert(parse_attribute_list(scheme));
  }
  if (!section_ends(next)) return run;
  if (next < lines.size()) ++next;  // the empty line that ended the section
  for (; next < lines.size() && !lines[next].empty(); ++next) {
    const std::string_view line = lines[next];
    run.report_lines.emplace_back(line);
    const auto sides = cut_dependency_line(line);
    if (!sides) {
      run.stop = Stop::bad_line;
      run.bad_line_number = next + 1;
      return run;
    }
    run.table.insert(parse_dependency(*sides));
    ++run.dependency_lines;
  }
  section_ends(next);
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

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The run again, with the same faults, recording the warnings, the lines and
// the accounts, and the lines taken in on a second thread.
void check_observed_run(std::string_view input, const FaultPlan& plan, const ExpectedRun& expected,
                        LineEnd line_end, const RunResult& result, std::string_view report) {
  PlannedSink sink(plan);
  PlannedSource source(input, plan, sink);
  std::ostringstream warnings_text;
  std::ostringstream explanation_text;
  // On the intake thread, as the tool runs, against the plain run on one.
  const RunResult observed = run_report(source, sink, RunNames{"in.txt", "out.txt"},
                                        RunOptions{.line_end = line_end,
                                                   .threads = RunThreads::two,
                                                   .warnings = true,
                                                   .warnings_kept = kShownWarnings,
                                                   .lines = true,
                                                   .accounts = true});
  write_warnings(warnings_text, observed.warnings, "in.txt");
  check(observed.accounts.has_value() == observed.ok(), "the accounts come with the verdict");
  if (observed.accounts) write_explanation(explanation_text, observed);
  check(observed.verdict == result.verdict && observed.kind == result.kind &&
            observed.error == result.error,
        "the records leave the outcome alone");
  check(sink.bytes() == report, "the records leave the report alone");
  const std::string shown = warnings_text.str();
  check(
      static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\n')) <= kShownWarnings + 1,
      "at most kShown warnings and a count");
  if (result.ok()) {
    check(report_text(observed.lines, *observed.verdict, line_end) == report,
          "the report is a function of the recorded lines");
    const std::string text = explanation_text.str();
    std::size_t accounts = 0;
    for (std::size_t at = 0; (at = text.find("\nline ", at)) != std::string::npos; ++at) ++accounts;
    accounts += text.starts_with("line ") ? 1 : 0;
    check(accounts == expected.dependency_lines, "one account per dependency line");
    check(text.ends_with(std::string(explained_verdict(*result.verdict)) + "\n"),
          "the explanation ends with the verdict of the report");
  }
}

void check_run(std::string_view input, const FaultPlan& plan, const ExpectedRun& expected,
               LineEnd line_end) {
  PlannedSink sink(plan);
  PlannedSource source(input, plan, sink);
  const RunResult result =
      run_report(source, sink, RunNames{"in.txt", "out.txt"}, RunOptions{.line_end = line_end});
  check(!contains(result.error, "\n"), "a message is one line");
  check_observed_run(input, plan, expected, line_end, result, sink.bytes());

  std::vector<std::string> lines = expected.report_lines;
  std::optional<Verdict> verdict;
  if (expected.stop == Stop::verdict) {
    verdict = preserves_dependencies(expected.decomposition, expected.table)
                  ? Verdict::preserved
                  : Verdict::not_preserved;
    lines.push_back(verdict_line(*verdict));
  }
  const std::string report = report_of(lines, line_end == LineEnd::crlf ? "\r\n" : "\n");

  if (sink.failed()) {
    check(!result.ok() && result.kind == ErrorKind::report_write,
          "a failed write or flush stops the run without a verdict");
    check(contains(result.error, "report file 'out.txt'"), "the message names the report");
    const std::string_view written = sink.bytes();
    const std::string_view flushed = written.substr(0, sink.flushed());
    const std::string_view unflushed = written.substr(sink.flushed());
    check(report.starts_with(written), "the report up to the fault is the expected one");
    // The expected lines hold no LF, so an LF in the report ends a line.
    check(flushed.empty() || flushed.back() == '\n', "the flushed report ends at a line end");
    check(sink.flushed() < report.size(), "the failed call was one of the expected report's");
    check(!contains(unflushed.substr(0, unflushed.empty() ? 0 : unflushed.size() - 1), "\n"),
          "only the failed line is left unflushed");
    return;
  }
  check(sink.bytes() == report, "the report holds the expected lines");
  check(sink.flushed() == report.size(), "every report line is flushed");
  switch (expected.stop) {
    case Stop::verdict:
      check(result.ok() && result.kind == ErrorKind::none && result.error.empty(),
            "a run without a fault gives a verdict");
      check(result.verdict == verdict, "the verdict is the analysis of the lines read");
      break;
    case Stop::bad_line:
      check(!result.ok() && result.kind == ErrorKind::dependency_line,
            "a dependency line without \"->\" stops the run");
      check(result.error.starts_with("in.txt:" + std::to_string(expected.bad_line_number) + ": "),
            "the message names the input file and the line");
      break;
    case Stop::read_error:
      check(!result.ok() && result.kind == ErrorKind::input_read,
            "a read error stops the run without a verdict");
      check(contains(result.error, "input file 'in.txt'"), "the message names the input file");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const FaultPlan plan = plan_of(input);
  const ExpectedRun expected = expected_run(lines_of(input, plan));
  // The analysis costs up to the product of the two counts and more; larger
  // instances would only slow the search down, and preservation_fuzzer
  // covers the analysis.
  if (expected.decomposition.size() > kMaxSchemes || expected.table.size() > kMaxDependencies) {
    return 0;
  }
  check_run(input, plan, expected, LineEnd::lf);
  check_run(input, plan, expected, LineEnd::crlf);
  return 0;
}
