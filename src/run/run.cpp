#include "run/run.h"

#include <cassert>
#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "format/dependency_line.h"
#include "format/escaping.h"
#include "format/verdict.h"
#include "run/intake.h"
#include "run/line_reader.h"

namespace fdpreserve {

namespace {

class Run {
 public:
  Run(ByteSource& input, ByteSink& report, const RunNames& names, const RunOptions& options,
      RunObserver* observer)
      : options_(options),
        reader_(input),
        writer_(report, options.line_end),
        names_(names),
        observer_(observer),
        intake_(options_, observer) {}

  RunResult execute() {
    if (options_.threads == RunThreads::one) return read_and_echo(intake_);
    IntakeThread intake_thread(intake_);
    return read_and_echo(intake_thread);
  }

  // After execute() ran out of memory: what was recorded before stays.
  RunResult out_of_memory() {
    kind_ = ErrorKind::out_of_memory;
    error_ = "out of memory";
    return result(std::nullopt);
  }

 private:
  // Reads and echoes every line, and hands each over once it is in the
  // report. `lines` is finished before the intake is looked at, and before
  // a failure is returned: what the intake threw comes first, as it would
  // have with one thread.
  RunResult read_and_echo(EchoedLines& lines) {
    // Each section ends at its first empty line or at the end of the input;
    // either way the report gets its own empty line there.
    while (next_section_line()) {
      if (!echo(line_)) return failure(lines);
      lines.scheme_line(line_number_, line_);
    }
    if (!end_section()) return failure(lines);
    lines.schemes_end(section_end());

    while (next_section_line()) {
      if (!echo(line_)) return failure(lines);
      const std::size_t arrow = find_arrow(line_);
      if (arrow == std::string::npos) {
        kind_ = ErrorKind::dependency_line;
        error_ =
            names_.input + ":" + std::to_string(line_number_) +
            ": dependency line has no \"->\": " + shown_in_message(line_, Escapes::controls, "");
        return failure(lines);
      }
      lines.dependency_line(line_number_, line_, arrow);
    }
    if (!end_section()) return failure(lines);
    const std::size_t dependencies_end = section_end();
    lines.dependencies_end(dependencies_end);
    lines.finish();

    const Verdict verdict = intake_.settle();
    if (!echo(verdict_line(verdict))) return failure(lines);
    if (observer_ != nullptr) observer_->verdict(verdict, intake_.decomposition(), intake_.table());
    if (dependencies_end != 0 && (intake_.check() != nullptr || intake_.lines() != nullptr))
      count_unread_lines();
    return result(verdict);
  }

  // Reads the next line of the current section: false at its empty line, at
  // the end of the input, or on a read error (which sets error_).
  bool next_section_line() {
    if (input_ended_) return false;
    if (!reader_.next_line(line_)) {
      input_ended_ = true;
      if (reader_.error()) {
        kind_ = reader_.error() == input_changed_error() ? ErrorKind::input_changed
                                                         : ErrorKind::input_read;
        error_ = "cannot read input file '" + names_.input + "': " + reader_.error().message();
      }
      return false;
    }
    ++line_number_;
    return !line_.empty();
  }

  bool end_section() { return kind_ == ErrorKind::none && echo(""); }

  // The number of the empty line that ended the section just read, or 0.
  std::size_t section_end() const { return input_ended_ ? 0 : line_number_; }

  // Reads on past the dependencies' empty line, only to count the lines. A
  // read error there only ends the count: the report is complete.
  void count_unread_lines() {
    std::size_t count = 0;
    bool blank = true;
    for (bool empty = true; reader_.skip_line(empty); ++count) blank = blank && empty;
    if (count == 0) return;
    if (InputCheck* check = intake_.check()) check->unread_lines(line_number_ + 1, count, blank);
    if (InputLines* lines = intake_.lines()) lines->add_ignored(count);
  }

  bool echo(std::string_view line) {
    if (std::error_code error = writer_.write_line(line)) {
      kind_ = ErrorKind::report_write;
      error_ = "cannot write report file '" + names_.report + "': " + error.message();
      return false;
    }
    return true;
  }

  RunResult failure(EchoedLines& lines) {
    lines.finish();
    return result(std::nullopt);
  }

  // Once the intake has taken in every line handed over.
  RunResult result(std::optional<Verdict> verdict) {
    RunResult result{verdict, kind_, std::move(error_)};
    if (InputCheck* check = intake_.check()) result.warnings = check->take_warnings();
    if (InputLines* lines = intake_.lines()) result.lines = std::move(*lines);
    return result;
  }

  const RunOptions options_;
  LineReader reader_;
  ReportWriter writer_;
  const RunNames& names_;
  RunObserver* observer_;
  Intake intake_;
  std::string line_;
  std::size_t line_number_ = 0;
  bool input_ended_ = false;
  ErrorKind kind_ = ErrorKind::none;
  std::string error_;
};

}  // namespace

RunResult run_report(ByteSource& input, ByteSink& report, const RunNames& names,
                     const RunOptions& options, RunObserver* observer) {
  assert(observer == nullptr || !observer->wants_containers() || options.containers);
  Run run(input, report, names, options, observer);
  // A name or line too long for one string (length_error) is the same failure.
  try {
    return run.execute();
  } catch (const std::bad_alloc&) {
    return run.out_of_memory();
  } catch (const std::length_error&) {
    return run.out_of_memory();
  }
}

}  // namespace fdpreserve
