// Runs a program as a child process, for the end-to-end tests.
#ifndef FDPRESERVE_TESTS_TESTING_PROCESS_H_
#define FDPRESERVE_TESTS_TESTING_PROCESS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace fdpreserve::testing_support {

struct ProcessResult {
  int exit_status = -1;  // the exit status, or -1 when the child died of a signal
  std::string out;       // everything it wrote to stdout
  std::string err;       // everything it wrote to stderr
};

// Where the child's standard input comes from and, when not captured, where
// its standard output goes. Relative paths are taken in the run's directory.
struct Redirects {
  std::filesystem::path input = "/dev/null";
  std::filesystem::path output;  // empty: captured in ProcessResult::out
  bool append_output = false;    // open `output` for appending rather than emptying it
  // NAME=VALUE settings added to the child's environment.
  std::vector<std::string> environment = {};
};

// Runs `command` (program first) in `directory` with stdin from
// `redirects.input` (nothing by default) and stdout and stderr captured.
ProcessResult run_process(const std::vector<std::string>& command,
                          const std::filesystem::path& directory, const Redirects& redirects = {});

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_PROCESS_H_
