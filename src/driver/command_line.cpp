#include "driver/command_line.h"

#include <new>
#include <ostream>
#include <stdexcept>

#include "driver/file_io.h"
#include "driver/run.h"

#ifndef FDPRESERVE_VERSION
#define FDPRESERVE_VERSION "unknown"
#endif

namespace fdpreserve {

namespace {

constexpr const char* kUsage =
    "usage: fdpreserve INPUT REPORT\n"
    "\n"
    "Decides whether a decomposition preserves a set of functional dependencies.\n"
    "INPUT holds one comma list of attributes per line (the sub-schemes), an\n"
    "empty line, then one dependency per line, written LEFT->RIGHT. REPORT is\n"
    "created or emptied; it repeats the input lines and ends with the verdict,\n"
    "the Hungarian word for dependency-preserving, preceded by \"nem \" (not) when\n"
    "a dependency is lost.\n"
    "\n"
    "Exit status: 0 when a verdict was written, 1 on an error, 2 on a usage error.\n";

int report_error(std::ostream& err, const std::string& message) {
  err << "fdpreserve: " << message << '\n';
  return kExitFailure;
}

int run_files(const CommandLine& command, std::ostream& err) {
  const RunNames names{display_name(command.input), display_name(command.report)};
  std::error_code error;
  std::unique_ptr<FileSource> input = FileSource::open(command.input, error);
  if (!input) {
    return report_error(err, "cannot open input file '" + names.input + "': " + error.message());
  }
  // Creating the report empties it: check first that this cannot destroy the input.
  if (is_same_file(command.input, command.report)) {
    return report_error(err, "report file '" + names.report + "' is the input file '" +
                                 names.input + "'; refusing to overwrite it");
  }
  std::unique_ptr<FileSink> report = FileSink::create(command.report, error);
  if (!report) {
    return report_error(err,
                        "cannot create report file '" + names.report + "': " + error.message());
  }
  const RunResult result = run_report(*input, *report, names);
  if (!result.ok()) return report_error(err, result.error);
  if (std::error_code close_error = report->close()) {
    return report_error(
        err, "cannot write report file '" + names.report + "': " + close_error.message());
  }
  return kExitSuccess;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments) {
  CommandLine command;
  if (arguments.size() >= 2) {
    command.action = CommandLine::Action::run;
    command.input = arguments[0];
    command.report = arguments[1];
  } else if (arguments.size() == 1) {
    const std::filesystem::path& option = arguments[0];
    if (option == "--help" || option == "-h") {
      command.action = CommandLine::Action::help;
    } else if (option == "--version") {
      command.action = CommandLine::Action::version;
    }
  }
  return command;
}

int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err) {
  // Copying the paths already allocates, so the whole run is inside the try.
  try {
    const CommandLine command = parse_command_line(arguments);
    switch (command.action) {
      case CommandLine::Action::help:
        out << kUsage;
        return kExitSuccess;
      case CommandLine::Action::version:
        out << "fdpreserve " FDPRESERVE_VERSION "\n";
        return kExitSuccess;
      case CommandLine::Action::usage_error:
        err << kUsage;
        return kExitUsage;
      case CommandLine::Action::run:
        break;
    }
    return run_files(command, err);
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
