// The command line, read as GNU tools read theirs: options and operands in
// any order (the options are permuted to the front), unless POSIXLY_CORRECT
// asks that the first operand end the options; `--` ends them always, and
// `-` as an operand names standard input or standard output.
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
  bool json = false;             // --json
  bool quiet = false;            // -q, --quiet
  bool status = false;           // --status: the exit status tells the verdict
  bool strict = false;           // --strict: every warning is an error
  bool force = false;            // --force: overwrite a REPORT that looks like an input
  bool utf8_report = false;      // --utf8-report: the report's verdict in UTF-8
  // Operands after REPORT, in the form messages show them.
  std::vector<std::string> ignored_operands;
  // For a usage error: the message, without the program name.
  std::string error;
};

// Where the options may stand: anywhere, as GNU getopt_long has it, or only
// before the first operand, as POSIX has it (POSIXLY_CORRECT in the
// environment).
enum class OptionOrder { permute, posix };

// `arguments` excludes the program name. The first option that asks for help
// or the version decides the action at once, as does the first error; an
// operand never does.
CommandLine parse_command_line(const std::vector<std::filesystem::path>& arguments,
                               OptionOrder order = OptionOrder::permute);

// The texts that --help and --version print.
std::string help_text();
std::string version_text();

}  // namespace fdpreserve

#endif  // FDPRESERVE_CLI_OPTIONS_H_
