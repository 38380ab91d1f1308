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

// Runs the tool as a process does and returns its exit status. `arguments`
// excludes the program name. Help, the version and the explanation go to
// `out`, warnings and errors to `err`; a report named "-" goes to the
// process's standard output itself.
int run_command_line(const std::vector<std::filesystem::path>& arguments, std::ostream& out,
                     std::ostream& err);

}  // namespace fdpreserve

#endif  // FDPRESERVE_CLI_COMMAND_LINE_H_
