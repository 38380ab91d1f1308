#include "run/run.h"

#include <cstddef>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "format/dependency_line.h"
#include "format/escaping.h"
#include "format/sections.h"
#include "format/verdict.h"
#include "run/intake.h"
#include "run/line_reader.h"

namespace fdpreserve {

namespace {

class Run {
 public:
  Run(ByteSource& input, ByteSink& report, const RunNames& names, const RunOptions& options,
      VerdictSequel* sequel)
      : options_(options),
        sequel_(sequel),
        reader_(input),
        writer_(report, options.line_end),
        names_(names),
        intake_(options_) {}

  // The verdict line goes out last, into the result in place: no copy or
  // move of the result, which may allocate, comes after it.
  RunResult execute() {
    RunResult result = read_all();
    if (result.ok() && !echo(verdict_line(*result.verdict, options_.report_encoding))) {
      result.verdict.reset();
      result.accounts.reset();
      result.kind = kind_;
      result.error = std::move(error_);
    }
    return result;
  }

  // After execute() ran out of memory: what was recorded before stays.
  RunResult out_of_memory() {
    kind_ = ErrorKind::out_of_memory;
    error_ = tr("out of memory");
    return result(std::nullopt);
  }

 private:
  RunResult read_all() {
    if (options_.threads == RunThreads::one) return read_and_echo(intake_);
    IntakeThread intake_thread(intake_);
    return read_and_echo(intake_thread);
  }

  // Reads and echoes every line, and hands each over once it is in the
  // report. `lines` is finished before the intake is looked at, and before
  // a failure is returned: what the intake threw comes first, as it would
  // have with one thread.
  RunResult read_and_echo(EchoedLines& lines) {
    Sections sections;
    std::size_t dependencies_end = 0;
    bool input_left = true;
    while (sections.reading()) {
      // The end of the input ends each section still open as an empty line
      // would, and the report gets that empty line too; its number is 0.
      input_left = input_left && next_line();
      if (kind_ != ErrorKind::none) return failure(lines);
      // Never a null view: a sink may pass it to a C function.
      const std::string_view line = input_left ? std::string_view(line_) : std::string_view("");
      const std::size_t number = input_left ? line_number_ : 0;
      if (!echo(line)) return failure(lines);
      switch (sections.next(line)) {
        case LineKind::scheme:
          lines.scheme_line(number, line_);
          break;
        case LineKind::dependency:
          if (const std::size_t arrow = find_arrow(line_); arrow != std::string::npos) {
            lines.dependency_line(number, line_, arrow);
            break;
          }
          kind_ = ErrorKind::dependency_line;
          error_ = filled(tr("{0}:{1}: dependency line has no \"->\": {2}"),
                          {names_.input_place(), std::to_string(number),
                           shown_in_message(line_, Escapes::controls, "")});
          return failure(lines);
        case LineKind::separator:
          if (sections.reading()) {
            lines.schemes_end(number);
          } else {
            dependencies_end = number;
            lines.dependencies_end(number);
          }
          break;
        case LineKind::ignored:
          break;
      }
    }
    lines.finish();

    // Strict: the warnings are all known before the verdict is written,
    // those about the unread lines too.
    const bool count_unread =
        dependencies_end != 0 && (intake_.check() != nullptr || intake_.lines() != nullptr);
    if (options_.strict) {
      if (count_unread) count_unread_lines();
      if (!strictly_clean()) return result(std::nullopt);
    }
    const Verdict verdict = intake_.settle();
    // Everything the sequel shows is known before the verdict is written.
    if (count_unread && !options_.strict) count_unread_lines();
    RunResult reached = result(verdict);
    if (sequel_ != nullptr) sequel_->prepare(reached);
    return reached;
  }

  // False, with the error set, when the input has a warning.
  bool strictly_clean() {
    const InputCheck* check = intake_.check();
    const std::size_t count = check != nullptr ? check->warnings().count() : 0;
    if (count == 0) return true;
    kind_ = ErrorKind::warnings;
    error_ = filled(
        tr_n("{0}: {1} warning, which --strict makes an error; no verdict was written",
             "{0}: {1} warnings, which --strict makes errors; no verdict was written", count),
        {names_.input_place(), std::to_string(count)});
    return false;
  }

  // Reads the next line: false at the end of the input, or on a read error
  // (which sets error_).
  bool next_line() {
    if (!reader_.next_line(line_)) {
      if (reader_.error()) {
        kind_ = reader_.error() == input_changed_error() ? ErrorKind::input_changed
                                                         : ErrorKind::input_read;
        error_ = filled(tr("cannot read {0}: {1}"), {names_.input_file(), reason(reader_.error())});
      }
      return false;
    }
    ++line_number_;
    return true;
  }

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
      error_ = filled(tr("cannot write {0}: {1}"), {names_.report_file(), reason(error)});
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
    if (verdict) result.accounts = std::move(intake_.accounts());
    return result;
  }

  const RunOptions options_;
  VerdictSequel* sequel_;
  LineReader reader_;
  ReportWriter writer_;
  const RunNames& names_;
  Intake intake_;
  std::string line_;
  std::size_t line_number_ = 0;
  ErrorKind kind_ = ErrorKind::none;
  std::string error_;
};

}  // namespace

RunResult run_report(ByteSource& input, ByteSink& report, const RunNames& names,
                     const RunOptions& options, VerdictSequel* sequel) {
  Run run(input, report, names, options, sequel);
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
