// Runs a program as a child process, for the end-to-end tests.
#ifndef FDPRESERVE_TESTS_SUPPORT_PROCESS_H_
#define FDPRESERVE_TESTS_SUPPORT_PROCESS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace fdpreserve::testing_support {

struct ProcessResult {
  int exit_status = -1;  // the exit status, or -1 when the child died of a signal
  std::string out;       // everything it wrote to stdout
  std::string err;       // everything it wrote to stderr
};

// Runs `command` (program first) in `directory` with stdin closed off and
// stdout and stderr captured.
ProcessResult run_process(const std::vector<std::string>& command,
                          const std::filesystem::path& directory);

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_SUPPORT_PROCESS_H_
