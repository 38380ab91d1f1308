// The command line, read by the GNU conventions: options first, then the
// operands INPUT and REPORT; `--` ends the options, and `-` as an operand
// names standard input or standard output.
#ifndef FDPRESERVE_CLI_OPTIONS_H_
#define FDPRESERVE_CLI_OPTIONS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace fdpreserve {

struct CommandLine {
  enum class Action { run, help, version, usage_error };
  Action action = Action::usage_error;
  std::filesystem::path input;   // "-" is standard input
  std::filesystem::path report;  // "-" is standard output
  bool explain = false;          // -e, --explain
  bool quiet = false;            // -q, --quiet
  // Operands after REPORT, in the form messages show them.
  std::vector<std::string> ignored_operands;
  // For a usage error: the message, without the program name.
  std::string error;
};

// `arguments` excludes the program name. The first option that asks for help
// or the version decides the action at once, as does the first error.
CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments);

// The texts that --help and --version print.
extern const char* const kHelpText;
extern const char* const kVersionText;

}  // namespace fdpreserve

#endif  // FDPRESERVE_CLI_OPTIONS_H_
