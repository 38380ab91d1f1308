#include "driver/command_line.h"

#include <cerrno>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "driver/explain_report.h"
#include "driver/file_io.h"
#include "driver/run.h"
#include "driver/standard_streams.h"
#include "driver/warnings.h"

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

// Creating the report empties it, and a report on standard output appended
// to the input would grow it while it is read: both are refused.
bool report_is_input(const CommandLine& command) {
  const bool from_stdin = is_standard_stream(command.input);
  const bool to_stdout = is_standard_stream(command.report);
  if (from_stdin && to_stdout) return standard_streams_are_one_file();
  if (from_stdin) return is_same_file(StandardStream::input, command.report);
  if (to_stdout) return is_same_file(StandardStream::output, command.input);
  return is_same_file(command.input, command.report);
}

int run_files(const CommandLine& command, std::ostream& out, std::ostream& err) {
  const RunNames names{display_name(command.input), display_name(command.report)};
  std::error_code error;
  std::unique_ptr<ByteSource> input;
  if (is_standard_stream(command.input)) {
    input = std::make_unique<StandardInput>();
  } else {
    input = FileSource::open(command.input, error);
    if (!input) {
      return report_error(err, "cannot open input file '" + names.input + "': " + error.message());
    }
  }
  if (report_is_input(command)) {
    return report_error(err, "report file '" + names.report + "' is the input file '" +
                                 names.input + "'; refusing to overwrite it");
  }
  std::optional<StandardOutput> standard_output;
  std::unique_ptr<FileSink> report_file;
  ByteSink* report = nullptr;
  if (is_standard_stream(command.report)) {
    report = &standard_output.emplace();
  } else {
    report_file = FileSink::create(command.report, error);
    if (!report_file) {
      return report_error(err,
                          "cannot create report file '" + names.report + "': " + error.message());
    }
    report = report_file.get();
  }

  RunObservers observers;
  std::optional<InputWarnings> warnings;
  if (!command.quiet) observers.add(warnings.emplace(err, names.input));
  std::optional<ExplainReport> explanation;
  if (command.explain) observers.add(explanation.emplace(out));

  const RunResult result =
      run_report(*input, *report, names, kPlatformLineEnd, preserves_dependencies, &observers);
  if (warnings) warnings->finish();
  if (!result.ok()) return report_error(err, result.error);
  const std::error_code close_error = report_file ? report_file->close() : report->flush();
  if (close_error) {
    return report_error(
        err, "cannot write report file '" + names.report + "': " + close_error.message());
  }
  return command.explain ? check_written(out, err) : kExitSuccess;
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
    return run_files(command, out, err);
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
