/*
 * Turns the process arguments into one action, carries it out and maps the outcome to an exit
 * status. parse_command_line only sorts the arguments and touches no file. run_command_line prints
 * the help, version and usage texts itself and hands a real run to run_files, whose error message
 * goes to `err`.
 */
#include "driver/command_line.h"

#include <new>
#include <ostream>
#include <stdexcept>

#include "driver/file_run.h"

#ifndef FDPRESERVE_VERSION
// Must be a string literal, because the version output joins it to its neighbours at compile time.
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

}  // namespace

CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments) {
  // Starts out as usage_error, so no arguments, or one that is not a known option, needs no
  // branch: `fdpreserve input.txt` ends with status 2.
  CommandLine command;
  // Tested before the options, so `fdpreserve --help x` is a run whose input file is named
  // "--help".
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
      // The same text as for help, but on `err` and with a failing status, so that a script
      // reading `out` does not take it for a result.
      case CommandLine::Action::usage_error:
        err << kUsage;
        return kExitUsage;
      case CommandLine::Action::run:
        break;
    }
    const RunResult result = run_files(command.input, command.report);
    return result.ok() ? kExitSuccess : report_error(err, result.error);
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
