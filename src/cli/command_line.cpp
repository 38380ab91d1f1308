#include "cli/command_line.h"

#include <cerrno>
#include <new>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "report/explanation_text.h"
#include "report/warning_text.h"
#include "run/file_run.h"

namespace fdpreserve {

namespace {

int report_error(std::ostream& err, const std::string& message) {
  err << "fdpreserve: " << message << '\n';
  return kExitFailure;
}

int usage_error(std::ostream& err, const std::string& message) {
  err << "fdpreserve: " << message << "\nTry 'fdpreserve --help' for more information.\n";
  return kExitUsage;
}

// Flushes `out` and turns a failure into a message and status 1, as
// coreutils do for a full disk or a closed pipe.
int check_written(std::ostream& out, std::ostream& err) {
  errno = 0;
  out.flush();
  if (out) return kExitSuccess;
  const std::error_code error = errno ? std::error_code(errno, std::generic_category())
                                      : std::make_error_code(std::errc::io_error);
  return report_error(err, "write error: " + error.message());
}

void warn_about_ignored_operands(const CommandLine& command, std::ostream& err) {
  if (command.quiet || command.ignored_operands.empty()) return;
  err << "fdpreserve: warning: ignoring extra operand"
      << (command.ignored_operands.size() == 1 ? " " : "s ");
  const char* separator = "";
  for (const std::string& operand : command.ignored_operands) {
    err << separator << '\'' << operand << '\'';
    separator = ", ";
  }
  err << '\n';
}

}  // namespace

int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err) {
  // Copying the paths already allocates, so the whole run is inside the try.
  try {
    const CommandLine command = parse_command_line(arguments);
    switch (command.action) {
      case CommandLine::Action::help:
        out << kHelpText;
        return check_written(out, err);
      case CommandLine::Action::version:
        out << kVersionText;
        return check_written(out, err);
      case CommandLine::Action::usage_error:
        return usage_error(err, command.error);
      case CommandLine::Action::run:
        break;
    }
    warn_about_ignored_operands(command, err);
    RunOptions options = kToolRun;
    options.warnings = !command.quiet;
    options.warnings_kept = kShownWarnings;
    options.accounts = command.explain;
    // Named before the run, so that a run whose report is complete needs
    // no memory to say it has nothing to warn about.
    const std::string input_name = options.warnings ? display_name(command.input) : std::string();
    // The warnings are written as the run finds them, and the count of
    // those not shown after it.
    WarningStream warnings(err, input_name);
    if (options.warnings) options.warning_sink = &warnings;
    const RunResult result = run_files(command.input, command.report, options);
    if (options.warnings) write_warnings_not_shown(err, result.warnings, input_name);
    // A verdict that a failed close took back was still reached: its
    // explanation is written before the message.
    if (result.accounts) write_explanation(out, result);
    if (!result.ok()) return report_error(err, result.error);
    return command.explain ? check_written(out, err) : kExitSuccess;
  } catch (const std::bad_alloc&) {
    // The report keeps the lines flushed before; it gets no verdict.
    err << "fdpreserve: out of memory\n";
    return kExitFailure;
  } catch (const std::length_error&) {
    // A name or line too long for one string is the same failure.
    err << "fdpreserve: out of memory\n";
    return kExitFailure;
  }
}

}  // namespace fdpreserve
