#include "cli/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/swapped_operands.h"
#include "io/process_guard.h"
#include "io/standard_streams.h"
#include "report/explanation_text.h"
#include "report/json_report.h"
#include "report/warning_text.h"
#include "run/file_run.h"

namespace fdpreserve {

namespace {

int report_error(std::ostream& err, const std::string& message) {
  // A reader that went away ends the process as SIGPIPE would have.
  end_if_pipe_broken();
  err << "fdpreserve: " << message << '\n';
  return kExitFailure;
}

int usage_error(std::ostream& err, const std::string& message) {
  err << "fdpreserve: " << message << '\n'
      << filled(tr("Try '{0} --help' for more information."), {"fdpreserve"}) << '\n';
  return kExitUsage;
}

// Runs `write`, which writes to `out`, and flushes `out`. The reason of a
// failure is the errno of the write that failed: the stream makes no call
// after it.
template <typename Write>
std::error_code written(std::ostream& out, const Write& write) {
  errno = 0;
  write();
  out.flush();
  if (out) return {};
  const std::error_code error = errno ? std::error_code(errno, std::generic_category())
                                      : std::make_error_code(std::errc::io_error);
  note_write_error(error);
  return error;
}

// Writes `text` and turns a failure into a message and status 1, as
// coreutils do for a full disk or a closed pipe.
int write_checked(std::ostream& out, std::ostream& err, std::string_view text) {
  const std::error_code error =
      written(out, [&] { out.write(text.data(), static_cast<std::streamsize>(text.size())); });
  return error ? report_error(err, filled(tr("write error: {0}"), {reason(error)})) : kExitSuccess;
}

// What a run that reaches its verdict shows beside the report (the
// warnings, and the explanation or the JSON document), written while the
// verdict line is still to come: the report holds a verdict only once all
// of it is out, and none of it is held in memory whole. A failed write
// takes the verdict back (run_files); running out of memory while it is
// made ends the run before the verdict.
class ShownSequel final : public VerdictSequel {
 public:
  ShownSequel(const CommandLine& command, std::ostream& out, std::ostream& err,
              const std::string& input_name)
      : command_(command), out_(out), err_(err), input_name_(input_name) {}

  void prepare(const RunResult& result) override {
    shown_ = true;
    // Standard error's own failures are not the run's (coreutils ignore them too).
    if (!command_.quiet) {
      write_warnings_not_shown(err_, result.warnings, input_name_);
      err_.flush();
    }
    if (command_.json) {
      error_ = written(out_, [&] { write_json(out_, result); });
    } else if (result.accounts) {
      error_ = written(out_, [&] { write_explanation(out_, result); });
    }
  }
  std::error_code deliver() override { return error_; }
  // False when the run ended before its verdict, and nothing was shown.
  bool shown() const { return shown_; }

 private:
  const CommandLine& command_;
  std::ostream& out_;
  std::ostream& err_;
  const std::string& input_name_;
  std::error_code error_;
  bool shown_ = false;
};

void warn_about_ignored_operands(const CommandLine& command, std::ostream& err) {
  if (command.quiet || command.ignored_operands.empty()) return;
  std::string operands;
  for (const std::string& operand : command.ignored_operands) {
    if (!operands.empty()) operands += ", ";
    operands += '\'' + operand + '\'';
  }
  err << "fdpreserve: "
      << filled(tr_n("warning: ignoring extra operand {0}", "warning: ignoring extra operands {0}",
                     command.ignored_operands.size()),
                {operands})
      << '\n';
}

// GNU getopt's rule: POSIXLY_CORRECT in the environment, whatever its value,
// stops the options at the first operand.
OptionOrder option_order() {
  return std::getenv("POSIXLY_CORRECT") != nullptr ? OptionOrder::posix : OptionOrder::permute;
}

// True when REPORT is an existing file that holds an input and no verdict
// (cli/swapped_operands.h), unless it is the input itself, which the run
// refuses with a message of its own.
bool report_looks_swapped(const CommandLine& command) {
  if (command.force || is_standard_stream(command.report)) return false;
  const bool is_input = is_standard_stream(command.input)
                            ? is_same_file(StandardStream::input, command.report)
                            : is_same_file(command.input, command.report);
  return !is_input && file_reads_as_input(command.report);
}

// Runs the files, writes what the result shows, and returns the exit status
// without --status; `verdict` is the verdict that stands.
int run(const CommandLine& command, std::ostream& out, std::ostream& err,
        std::optional<Verdict>& verdict) {
  warn_about_ignored_operands(command, err);
  if (report_looks_swapped(command)) {
    return report_error(
        err, filled(tr("report file '{0}' holds dependencies and no verdict, as an input does; did "
                       "you swap the operands? (--force overwrites it)"),
                    {display_name(command.report)}));
  }
  RunOptions options = kToolRun;
  options.report_encoding = command.utf8_report ? ReportEncoding::utf8 : ReportEncoding::iso8859_2;
  options.warnings = !command.quiet || command.strict || command.json;
  options.warnings_kept = command.json ? kJsonWarnings : kShownWarnings;
  options.strict = command.strict;
  options.accounts = command.explain || command.json;
  options.lines = command.json;
  // Named before the run, so that a run whose report is complete needs
  // no memory to say it has nothing to warn about.
  const std::string input_name =
      options.warnings
          ? RunNames{display_name(command.input), {}, is_standard_stream(command.input)}
                .input_place()
          : std::string();
  // The warnings are written as the run finds them, and the count of those
  // not shown once it is done.
  WarningStream warnings(err, input_name);
  if (!command.quiet) options.warning_sink = &warnings;
  ShownSequel sequel(command, out, err, input_name);
  const RunResult result =
      run_files(command.input, command.report, options, system_file_calls(), &sequel);
  // A run that ended before its verdict shows its warnings, and its JSON
  // document with the error in it, before the message.
  if (!sequel.shown()) {
    if (!command.quiet) write_warnings_not_shown(err, result.warnings, input_name);
    if (command.json) written(out, [&] { write_json(out, result); });
  }
  if (!result.ok()) {
    report_error(err, result.error);
    return result.kind == ErrorKind::warnings ? kExitTrouble : kExitFailure;
  }
  verdict = result.verdict;
  return kExitSuccess;
}

}  // namespace

int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err) {
  bool scripted = false;  // --status
  // Copying the paths already allocates, so the whole run is inside the try.
  try {
    const CommandLine command = parse_command_line(arguments, option_order());
    switch (command.action) {
      case CommandLine::Action::help:
        return write_checked(out, err, help_text());
      case CommandLine::Action::version:
        return write_checked(out, err, version_text());
      case CommandLine::Action::usage_error:
        return usage_error(err, command.error);
      case CommandLine::Action::run:
        break;
    }
    scripted = command.status;
    std::optional<Verdict> verdict;
    const int status = run(command, out, err, verdict);
    if (!scripted) return status;
    if (status != kExitSuccess) return kExitTrouble;
    return verdict == Verdict::preserved ? kExitSuccess : kExitNotPreserved;
  } catch (const std::bad_alloc&) {
    // The report keeps the lines flushed before; it gets no verdict.
    err << "fdpreserve: " << tr("out of memory") << '\n';
  } catch (const std::length_error&) {
    // A name or line too long for one string is the same failure.
    err << "fdpreserve: " << tr("out of memory") << '\n';
  }
  return scripted ? kExitTrouble : kExitFailure;
}

int status_after_output_failure(const std::vector<std::filesystem::path>& arguments,
                                int status) noexcept {
  try {
    const CommandLine command = parse_command_line(arguments, option_order());
    if (command.action == CommandLine::Action::run && command.status) return kExitTrouble;
  } catch (const std::exception&) {
    // Without memory for the command line, the plain statuses.
  }
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace fdpreserve
