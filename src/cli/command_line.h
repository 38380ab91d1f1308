// The whole of one process run: the command line, which files to use, the
// messages on stderr, and the exit status.
#ifndef FDPRESERVE_CLI_COMMAND_LINE_H_
#define FDPRESERVE_CLI_COMMAND_LINE_H_

#include <filesystem>
#include <iosfwd>
#include <vector>

#include "cli/options.h"

namespace fdpreserve {

// Exit statuses of the process.
inline constexpr int kExitSuccess = 0;  // a verdict was written, whichever it is
inline constexpr int kExitFailure = 1;  // a file, a line, memory or an output failed
inline constexpr int kExitUsage = 2;    // the command line is wrong
// With --status, as diff and grep have it: 0 when the dependencies are
// preserved, 1 when they are not, and 2 for every failure and usage error.
// --strict ends with 2 on a warning, with --status or without.
inline constexpr int kExitNotPreserved = 1;
inline constexpr int kExitTrouble = 2;

// Runs the tool as a process does and returns its exit status. `arguments`
// excludes the program name. Help, the version and the explanation go to
// `out`, warnings and errors to `err`; a report named "-" goes to the
// process's standard output itself.
int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err);

// The exit status once writing `out` failed after run_command_line returned
// `status` (the Windows entry point writes it then): a status that said the
// run went well becomes 1, or 2 with --status.
int status_after_output_failure(const std::vector<std::filesystem::path>& arguments,
                                int status) noexcept;

}  // namespace fdpreserve

#endif  // FDPRESERVE_CLI_COMMAND_LINE_H_
