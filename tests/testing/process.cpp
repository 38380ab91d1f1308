/*
 * Runs a command by fork and exec with its standard streams on files, waits for it to end, then
 * reads the captured files back into the result. The capture files have fixed names in the run's
 * directory, so runs that overlap in time need separate directories. A start that fails with
 * wine's own message is repeated.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fdpreserve::testing_support {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProcessResult run_once(const std::vector<std::string>& command,
                       const std::filesystem::path& directory, const Redirects& redirects) {
  // An absolute right side replaces the directory, so the default /dev/null stays as it is.
  const std::filesystem::path input_path = directory / redirects.input;
  const std::filesystem::path out_path =
      redirects.output.empty() ? directory / ".stdout" : directory / redirects.output;
  const int out_flags = O_WRONLY | O_CREAT |
                        (redirects.append_output && !redirects.output.empty() ? O_APPEND : O_TRUNC);
  const std::filesystem::path err_path = directory / ".stderr";
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The files are opened before chdir because their paths already begin with the directory; a
    // relative one would otherwise apply twice.
    const int in = open(input_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), out_flags, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      // _exit skips the exit handlers and unflushed stdio buffers inherited from the parent.
      _exit(127);
    }
    for (const std::string& setting : redirects.environment) {
      // Cut at the first '=', so "A=b=c" sets A to "b=c".
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then taken up again.
  while (waitpid(child, &status, 0) < 0) {
  }
  ProcessResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Only a captured file is removed; one named by the caller stays.
  if (redirects.output.empty()) {
    result.out = read_file(out_path);
    std::filesystem::remove(out_path);
  }
  result.err = read_file(err_path);
  std::filesystem::remove(err_path);
  return result;
}

}  // namespace

// Under wine, a process that starts just as the prefix's wine server exits
// fails before the program runs, with only wine's own message; such a start
// is tried again, a few times.
ProcessResult run_process(const std::vector<std::string>& command,
                          const std::filesystem::path& directory, const Redirects& redirects) {
  constexpr int kAttempts = 3;
  ProcessResult result;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    result = run_once(command, directory, redirects);
    // If the last attempt fails this way too, its result is returned.
    if (result.exit_status == 0 || !result.err.starts_with("wine client error:")) break;
  }
  return result;
}

}  // namespace fdpreserve::testing_support
