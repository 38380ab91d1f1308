// The command line of the tool and the whole of one process run: which files
// to use, the messages on stderr, and the exit status.
#ifndef FDPRESERVE_DRIVER_COMMAND_LINE_H_
#define FDPRESERVE_DRIVER_COMMAND_LINE_H_

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace fdpreserve {

// Exit statuses of the process.
inline constexpr int kExitSuccess = 0;  // a verdict was written, whichever it is
inline constexpr int kExitFailure = 1;  // a file, a line or memory failed; no verdict
inline constexpr int kExitUsage = 2;    // fewer than two arguments

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::usage_error;
  std::filesystem::path input;
  std::filesystem::path report;
};

// `arguments` excludes the program name. Options are recognised only when they
// stand alone; with two or more arguments the first two are the paths and
// the rest is ignored.
CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments);

// Runs the tool as a process does and returns its exit status. A successful
// run writes nothing to `out` or `err`.
int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace fdpreserve

#endif  // FDPRESERVE_DRIVER_COMMAND_LINE_H_
