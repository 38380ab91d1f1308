// Faults at the file layer, under the real report and input files: every
// write, flush and close of the report made to fail through an injected
// table of system calls, a full disk and a file-size limit on the real
// process, an input that changes while it is read, a second run on the same
// report, a run waiting on a FIFO, and permission denials for an
// unprivileged user. After each fault the report holds whole lines only and
// no verdict (one documented exception: a failed final close).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "io/byte_io.h"
#include "io/file_io.h"
#include "run/file_run.h"
#include "run/report_writer.h"
#include "run/run.h"
#include "testing/files.h"
#include "testing/memory_io.h"
#include "testing/sanitizers.h"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::StringSink;
using testing_support::write_file;

const std::string kVerdictLine = std::string(kVerdictWord) + "\n";

std::string error_text(int code) {
  return std::error_code(code, std::generic_category()).message();
}

// The injected faults, shared by the plain functions of the call table.
struct FaultPlan {
  std::uint64_t write_budget = std::numeric_limits<std::uint64_t>::max();  // bytes the disk takes
  int write_error = ENOSPC;  // once the budget is spent
  int failing_close = 0;     // the number of the close that fails, from 1; 0: none
  int failing_truncate = 0;  // likewise
  bool interrupt = false;    // every other read and write fails with EINTR first
  std::uint64_t read_budget = std::numeric_limits<std::uint64_t>::max();  // then reads end
  // Counters.
  std::uint64_t written = 0;
  int closes = 0;
  int truncates = 0;
  int calls = 0;
};
FaultPlan g_plan;

bool interrupted() {
  if (!g_plan.interrupt || ++g_plan.calls % 2 == 0) return false;
  errno = EINTR;
  return true;
}

const FileCalls kFaultyCalls{
    [](int descriptor, char* bytes, std::size_t size) -> std::int64_t {
      if (interrupted()) return -1;
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, g_plan.read_budget));
      const std::int64_t count = system_file_calls().read(descriptor, bytes, size);
      if (count > 0) g_plan.read_budget -= static_cast<std::uint64_t>(count);
      return count;
    },
    [](int descriptor, const char* bytes, std::size_t size) -> std::int64_t {
      if (interrupted()) return -1;
      if (g_plan.written >= g_plan.write_budget) {
        errno = g_plan.write_error;
        return -1;
      }
      // A full disk takes the bytes that fit and refuses the rest.
      size = static_cast<std::size_t>(
          std::min<std::uint64_t>(size, g_plan.write_budget - g_plan.written));
      const std::int64_t count = system_file_calls().write(descriptor, bytes, size);
      if (count > 0) g_plan.written += static_cast<std::uint64_t>(count);
      return count;
    },
    [](int descriptor, std::uint64_t size) {
      if (++g_plan.truncates == g_plan.failing_truncate) {
        errno = EIO;
        return -1;
      }
      return system_file_calls().truncate(descriptor, size);
    },
    [](int descriptor) {
      const int result = system_file_calls().close(descriptor);
      if (++g_plan.closes == g_plan.failing_close) {
        errno = EIO;
        return -1;
      }
      return result;
    },
};

// Byte offsets just past each line end of `report`.
std::vector<std::size_t> line_ends(std::string_view report) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\n') ends.push_back(i + 1);
  }
  return ends;
}

// The longest run of whole lines from the start of `report` that fits in
// `budget` bytes.
std::string whole_lines_within(std::string_view report, std::uint64_t budget) {
  std::size_t end = 0;
  for (std::size_t line_end : line_ends(report)) {
    if (line_end <= budget) end = line_end;
  }
  return std::string(report.substr(0, end));
}

// Points standard output at `file` while the object lives, as the shell's
// > (or >> when `append`) would.
class StandardOutputTo {
 public:
  StandardOutputTo(const fs::path& file, bool append) : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int descriptor =
        open(file.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
    EXPECT_GE(descriptor, 0);
    dup2(descriptor, STDOUT_FILENO);
    close(descriptor);
  }
  ~StandardOutputTo() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  int saved_;
};

class FileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testing_support::make_scratch_directory("fdpreserve-file-fault");
    g_plan = FaultPlan{};
  }
  void TearDown() override {
    g_plan = FaultPlan{};
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  fs::path path(std::string_view name) const { return directory_ / name; }

  fs::path directory_;
};

// A report of a few short lines, and reports whose lines cross the sink's
// buffer size: lines that fill it but for one byte, exactly, and by one
// byte more, each with its line end.
TEST_F(FileFaultTest, FullDiskAtAnyByteLeavesWholeLinesOnly) {
  constexpr std::size_t kBuffer = FileSink::kBufferSize;
  struct Case {
    const char* what;
    std::string input;
    int error;
  };
  const Case cases[] = {
      {"short lines", "A,B\r\nB,C\n\nA->B\r\nB->C\nC->A", ENOSPC},
      {"short lines, file-size limit", "A,B\nB,C\n\nA->B\n", EFBIG},
      {"line and line end one byte short of the buffer",
       std::string(kBuffer - 2, 'a') + "\n" + std::string(kBuffer - 2, 'b') + "\n\nA->B\n", ENOSPC},
      {"line and line end fill the buffer",
       std::string(kBuffer - 1, 'a') + "\n" + std::string(kBuffer - 1, 'b') + "\n\nA->B\n", ENOSPC},
      {"line and line end one byte over the buffer",
       std::string(kBuffer, 'a') + "\n" + std::string(kBuffer, 'b') + "\n\nA->B\n", ENOSPC},
      {"line alone one byte over the buffer",
       std::string(kBuffer + 1, 'a') + "\n" + std::string(kBuffer + 1, 'b') + "\n\nA->B\n", ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), c.input);
    const RunResult clean = run_files(path("in.txt"), path("clean.txt"));
    ASSERT_TRUE(clean.ok()) << clean.error;
    const std::string full_report = read_file(path("clean.txt"));
    std::vector<std::uint64_t> budgets{0};
    for (std::size_t end : line_ends(full_report))
      budgets.insert(budgets.end(), {end - 1, end, end + 1});
    // The report named, on standard output (the shell's >), and on
    // standard output appended to a file (>>), whose earlier bytes stay.
    for (const std::string earlier : {"", "-", "earlier run\n"}) {
      const bool named = earlier.empty();
      SCOPED_TRACE(named ? "named report" : earlier == "-" ? "stdout" : "stdout appended");
      const std::string kept = earlier == "-" ? "" : earlier;
      for (std::uint64_t budget : budgets) {
        SCOPED_TRACE("the disk takes " + std::to_string(budget) + " bytes");
        g_plan = FaultPlan{};
        g_plan.write_budget = budget;
        g_plan.write_error = c.error;
        RunResult result;
        if (named) {
          result = run_files(path("in.txt"), path("out.txt"), kToolRun, kFaultyCalls);
        } else {
          write_file(path("out.txt"), kept);
          const StandardOutputTo redirect(path("out.txt"), !kept.empty());
          result = run_files(path("in.txt"), "-", kToolRun, kFaultyCalls);
        }
        const std::string report = read_file(path("out.txt"));
        if (budget >= full_report.size()) {
          EXPECT_TRUE(result.ok()) << result.error;
          EXPECT_EQ(report, kept + full_report);
          continue;
        }
        EXPECT_FALSE(result.verdict.has_value());
        EXPECT_EQ(result.kind, ErrorKind::report_write);
        EXPECT_EQ(result.error, "cannot write " +
                                    (named ? "report file '" + path("out.txt").string() + "'"
                                           : std::string("standard output")) +
                                    ": " + error_text(c.error));
        EXPECT_EQ(report, kept + whole_lines_within(full_report, budget));
      }
    }
  }
}

// A failed close takes the verdict, not what the run found: the line after
// the dependencies still gives its warning.
TEST_F(FileFaultTest, FailedTruncateAndCloseAreReported) {
  const std::string input = "A,B\n\nA->B\n\nnot read\n";
  const std::string report = "A,B\n\nA->B\n\n" + kVerdictLine;
  const std::string report_path = path("out.txt").string();
  struct Case {
    const char* what;
    int failing_truncate;
    int failing_close;
    ErrorKind kind;
    std::string message;
    std::string report;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"emptying the old report", 1, 0, ErrorKind::report_create,
       "cannot create report file '" + report_path + "': " + error_text(EIO), "old report", 0},
      // The first close, on a duplicate, is where deferred write errors show.
      {"the first close of the report", 0, 1, ErrorKind::report_write,
       "cannot write report file '" + report_path + "': " + error_text(EIO),
       report.substr(0, report.size() - kVerdictLine.size()), 1},
      // After it, the bytes are the system's: the verdict stays.
      {"the final close of the report", 0, 2, ErrorKind::report_write,
       "cannot write report file '" + report_path + "': " + error_text(EIO), report, 1},
      {"the close of the input, after the report's", 0, 3, ErrorKind::none, "", report, 1},
  };
  RunOptions options = kToolRun;
  options.warnings = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), input);
    write_file(path("out.txt"), "old report");
    g_plan = FaultPlan{};
    g_plan.failing_truncate = c.failing_truncate;
    g_plan.failing_close = c.failing_close;
    const RunResult result = run_files(path("in.txt"), path("out.txt"), options, kFaultyCalls);
    EXPECT_EQ(result.ok(), c.kind == ErrorKind::none);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.error, c.message);
    EXPECT_EQ(read_file(path("out.txt")), c.report);
    EXPECT_EQ(result.warnings.count(), c.warnings);
  }
}

TEST_F(FileFaultTest, CloseWritesWhatWasNotFlushed) {
  std::error_code error;
  std::unique_ptr<FileSink> sink = FileSink::create(path("out.txt"), error);
  ASSERT_TRUE(sink) << error.message();
  ASSERT_FALSE(sink->write("a line\n"));
  EXPECT_FALSE(sink->close());
  EXPECT_EQ(read_file(path("out.txt")), "a line\n");
}

TEST_F(FileFaultTest, InterruptedCallsAreRepeated) {
  const std::string input = "A,B\nB,C\n\nA->B\nB->C\n";
  write_file(path("in.txt"), input);
  g_plan.interrupt = true;
  const RunResult result = run_files(path("in.txt"), path("out.txt"), kToolRun, kFaultyCalls);
  EXPECT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(read_file(path("out.txt")), input + "\n" + kVerdictLine);
  EXPECT_GT(g_plan.calls, 4);
}

// A read that ends before the size the file had at open, its size unchanged
// (a file system that lies, or a change undone in between).
TEST_F(FileFaultTest, InputEndingBeforeItsSizeIsRefused) {
  write_file(path("in.txt"), "A,B\nB,C\n\nA->B\n");
  g_plan.read_budget = 6;
  const RunResult result = run_files(path("in.txt"), path("out.txt"), kToolRun, kFaultyCalls);
  EXPECT_EQ(result.kind, ErrorKind::input_changed);
  EXPECT_EQ(read_file(path("out.txt")), "A,B\n");
}

// Changes the file behind a FileSource right after the first read.
class ChangingSource final : public ByteSource {
 public:
  ChangingSource(ByteSource& file, std::function<void()> change)
      : file_(file), change_(std::move(change)) {}
  std::size_t read(std::span<char> buffer, std::error_code& error) override {
    const std::size_t count = file_.read(buffer, error);
    if (change_) std::exchange(change_, nullptr)();
    return count;
  }

 private:
  ByteSource& file_;
  std::function<void()> change_;
};

TEST_F(FileFaultTest, InputThatChangesSizeWhileReadIsRefused) {
  // Longer than the line reader's first read, so that the change comes
  // before the end of the file has been read; one section, so that the run
  // reads up to the end of the file.
  std::string input;
  for (int i = 0; input.size() < 100'000; ++i) {
    input += 'A';
    input += std::to_string(i);
    input += ",B\n";
  }
  const std::size_t line_end = input.find('\n', 70'000) + 1;
  struct Case {
    const char* what;
    std::string changed;  // the file's bytes after the first read
  };
  const Case cases[] = {
      {"cut within a line", input.substr(0, line_end - 3)},
      {"cut at a line end", input.substr(0, line_end)},
      {"cut below what was read", input.substr(0, 10)},
      {"grown", input + "X\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), input);
    std::error_code error;
    const std::unique_ptr<FileSource> file = FileSource::open(path("in.txt"), error);
    ASSERT_TRUE(file) << error.message();
    // Rewritten in place, as an editor or a truncating writer does.
    ChangingSource source(*file, [&] { write_file(path("in.txt"), c.changed); });
    StringSink sink;
    const RunResult result =
        run_report(source, sink, {"in.txt", "out.txt"}, RunOptions{.line_end = LineEnd::lf});
    EXPECT_FALSE(result.verdict.has_value());
    EXPECT_EQ(result.kind, ErrorKind::input_changed);
    EXPECT_EQ(result.error,
              "cannot read input file 'in.txt': the file changed size while it was read");
    // No cut-off line is echoed as if it had been in the file.
    EXPECT_TRUE(sink.bytes().ends_with('\n'));
    EXPECT_TRUE(input.starts_with(sink.bytes()) || c.changed.starts_with(sink.bytes()));
  }
}

TEST_F(FileFaultTest, ReportLockedByAnotherRunIsRefusedAndLeftAlone) {
  write_file(path("in.txt"), "A\n\nA->A\n");
  write_file(path("out.txt"), "another run's report");
  const int other_run = open(path("out.txt").c_str(), O_WRONLY);
  ASSERT_GE(other_run, 0);
  ASSERT_EQ(flock(other_run, LOCK_EX), 0);
  const RunResult refused = run_files(path("in.txt"), path("out.txt"));
  EXPECT_EQ(refused.kind, ErrorKind::report_in_use);
  EXPECT_EQ(refused.error, "cannot create report file '" + path("out.txt").string() +
                               "': another run is writing it");
  EXPECT_EQ(read_file(path("out.txt")), "another run's report");
  close(other_run);
  EXPECT_TRUE(run_files(path("in.txt"), path("out.txt")).ok());
}

// A child process running the executable, its stderr in a file.
struct Child {
  pid_t pid = -1;
  fs::path err;

  // The exit status, or -1 when a signal ended it.
  int wait() const {
    const int status = wait_status();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // How it ended, for a message: "status 1", "signal 15".
  std::string wait_ending() const {
    const int status = wait_status();
    return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "status " + std::to_string(WEXITSTATUS(status));
  }
  int wait_status() const {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
};

struct ChildLimits {
  rlim_t file_size = RLIM_INFINITY;
  bool unprivileged = false;         // drop to the user and group 65534 when root
  rlim_t processes = RLIM_INFINITY;  // of that user, threads included; set after the drop
  fs::path in = "/dev/null";         // standard input
  fs::path out = {};                 // standard output; empty: the test's own
  int out_descriptor = -1;           // or this descriptor (a pipe's end)
  std::vector<int> closed = {};      // standard descriptors closed before the tool starts
  bool pipe_ignored = false;         // SIGPIPE ignored, as some parents leave it
};

constexpr uid_t kUnprivileged = 65534;

Child start_tool(const std::vector<std::string>& arguments, const fs::path& err,
                 ChildLimits limits = {}) {
  std::vector<char*> argv{const_cast<char*>(FDPRESERVE_EXE)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit file_size{limits.file_size, limits.file_size};
    const int in = open(limits.in.c_str(), O_RDONLY);
    const int err_file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int out = !limits.out.empty()
                        ? open(limits.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)
                    : limits.out_descriptor >= 0 ? limits.out_descriptor
                                                 : STDOUT_FILENO;
    if (in < 0 || err_file < 0 || out < 0 || dup2(in, 0) < 0 || dup2(err_file, 2) < 0 ||
        dup2(out, 1) < 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0) {
      _exit(126);
    }
    for (int descriptor : limits.closed) close(descriptor);
    if (limits.pipe_ignored) std::signal(SIGPIPE, SIG_IGN);
    if (limits.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kUnprivileged) != 0 || setuid(kUnprivileged) != 0)) {
      _exit(126);
    }
    const rlimit processes{limits.processes, limits.processes};
    if (limits.processes != RLIM_INFINITY && setrlimit(RLIMIT_NPROC, &processes) != 0) _exit(126);
    execv(FDPRESERVE_EXE, argv.data());
    _exit(127);
  }
  return {pid, err};
}

// The real process writing a report of some 200 KB where only 64 KiB fit:
// it must end with the message, not a signal, and leave whole lines. With
// `on_stdout`, the report is "-" and standard output is the file.
void expect_whole_lines_after_write_failure(const fs::path& directory, const fs::path& report,
                                            ChildLimits limits, int reason,
                                            bool on_stdout = false) {
  std::string input;
  for (int i = 0; input.size() < 200'000; ++i) {
    input += 'A';
    input += std::to_string(i);
    input += ",B,C\n";
  }
  input += "\nA0->B\n";
  write_file(directory / "in.txt", input);
  if (on_stdout) limits.out = report;
  const std::string named = on_stdout ? "-" : report.string();
  const Child child =
      start_tool({(directory / "in.txt").string(), named}, directory / "err.txt", limits);
  EXPECT_EQ(child.wait(), 1) << "a signal ended the run";
  EXPECT_EQ(read_file(directory / "err.txt"),
            "fdpreserve: cannot write " +
                (on_stdout ? std::string("standard output") : "report file '" + named + "'") +
                ": " + error_text(reason) + "\n");
  const std::string written = read_file(report);
  EXPECT_GT(written.size(), 60'000u);
  EXPECT_TRUE(written.ends_with('\n'));
  EXPECT_TRUE(input.starts_with(written));
}

TEST_F(FileFaultTest, RealFileSizeLimitLeavesWholeLines) {
  expect_whole_lines_after_write_failure(directory_, path("out.txt"), {64 * 1024, false}, EFBIG);
  SCOPED_TRACE("report on standard output");
  expect_whole_lines_after_write_failure(directory_, path("so.txt"), {64 * 1024, false}, EFBIG,
                                         true);
}

TEST_F(FileFaultTest, RealFullDiskLeavesWholeLines) {
  const fs::path small_disk = path("small-disk");
  fs::create_directory(small_disk);
  if (mount("tmpfs", small_disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted (needs root)";
  }
  expect_whole_lines_after_write_failure(directory_, small_disk / "out.txt", {}, ENOSPC);
  fs::remove(small_disk / "out.txt");
  {
    SCOPED_TRACE("report on standard output");
    expect_whole_lines_after_write_failure(directory_, small_disk / "so.txt", {}, ENOSPC, true);
  }
  umount(small_disk.c_str());
}

// While the tool waits for more input from a FIFO, the report holds the
// lines read so far, whole, and a second run on the same report is refused
// without touching it.
TEST_F(FileFaultTest, WaitingRunShowsWholeLinesAndKeepsItsReport) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  write_file(path("other-input.txt"), "X\n");
  const Child run = start_tool({path("fifo").string(), path("out.txt").string()}, path("err.txt"));
  // Read and write, so that the open does not wait for the tool: a run that
  // failed to start cannot hang the test.
  const int fifo = open(path("fifo").c_str(), O_RDWR);
  ASSERT_GE(fifo, 0);
  const auto send = [&](std::string_view bytes) {
    ASSERT_EQ(write(fifo, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  send("A,B\nB,C\nC,");
  std::string report;
  for (int tries = 0; tries < 1000 && report != "A,B\nB,C\n"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    report = read_file(path("out.txt"));
  }
  EXPECT_EQ(report, "A,B\nB,C\n");

  const Child second = start_tool({path("other-input.txt").string(), path("out.txt").string()},
                                  path("second-err.txt"));
  EXPECT_EQ(second.wait(), 1);
  EXPECT_EQ(read_file(path("second-err.txt")), "fdpreserve: cannot create report file '" +
                                                   path("out.txt").string() +
                                                   "': another run is writing it\n");
  EXPECT_EQ(read_file(path("out.txt")), "A,B\nB,C\n");

  send("D\n\nA->C\n");
  close(fifo);
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(read_file(path("err.txt")), "");
  EXPECT_EQ(read_file(path("out.txt")), "A,B\nB,C\nC,D\n\nA->C\n\nnem " + kVerdictLine);
}

// An input whose explanation is longer than a pipe holds (64 KiB): each of
// its 1,500 dependencies is explained on a line of its own.
std::string long_explanation_input() {
  std::string schemes;
  std::string dependencies;
  for (int i = 0; i < 1500; ++i) {
    const std::string name = std::string("A").append(std::to_string(i));
    if (i > 0) schemes += ',';
    schemes += name;
    if (i + 1 < 1500)
      dependencies.append(name).append("->A").append(std::to_string(i + 1)).append("\n");
  }
  return schemes + "\n\n" + dependencies;
}

// Polls `file` until `done` holds of its bytes, for at most ten seconds.
bool wait_for(const fs::path& file, const std::function<bool(const std::string&)>& done) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (done(read_file(file))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

const char* signal_message(int signal) {
  switch (signal) {
    case SIGTERM:
      return "fdpreserve: terminated by SIGTERM\n";
    case SIGINT:
      return "fdpreserve: interrupted by SIGINT\n";
    default:
      return "fdpreserve: hung up by SIGHUP\n";
  }
}

// TERM, INT and HUP end the run by the signal, with a message that names
// it, and leave whole lines and no verdict: while the run waits for input
// in the middle of a line (the second thread alive, so the signal may land
// on it), and once every line is in the report while the explanation, which
// comes before the verdict, waits for a pipe that nobody reads.
TEST_F(FileFaultTest, EndingSignalsLeaveWholeLinesAndNoVerdict) {
#ifdef FDPRESERVE_UNDER_TSAN
  GTEST_SKIP() << "ThreadSanitizer holds the signal back while the tool waits on the pipe";
#endif
  const std::string input = long_explanation_input();
  write_file(path("in.txt"), input);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    {
      SCOPED_TRACE("waiting for input");
      // A report cut back to its lines reads as an input: the next run
      // would refuse it as swapped.
      fs::remove(path("out.txt"));
      fs::remove(path("fifo"));
      ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
      const Child run =
          start_tool({path("fifo").string(), path("out.txt").string()}, path("err.txt"));
      const int fifo = open(path("fifo").c_str(), O_RDWR);
      ASSERT_GE(fifo, 0);
      ASSERT_EQ(write(fifo, "A,B\nB,C\nC,", 10), 10);
      EXPECT_TRUE(
          wait_for(path("out.txt"), [](const std::string& r) { return r == "A,B\nB,C\n"; }));
      kill(run.pid, signal);
      EXPECT_EQ(run.wait_ending(), "signal " + std::to_string(signal));
      close(fifo);
      EXPECT_EQ(read_file(path("out.txt")), "A,B\nB,C\n");
      EXPECT_EQ(read_file(path("err.txt")), signal_message(signal));
    }
    {
      SCOPED_TRACE("explanation waiting for a pipe");
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      ChildLimits limits;
      limits.out_descriptor = ends[1];
      fs::remove(path("out.txt"));
      const Child run = start_tool({"-e", path("in.txt").string(), path("out.txt").string()},
                                   path("err.txt"), limits);
      close(ends[1]);
      EXPECT_TRUE(
          wait_for(path("out.txt"), [&](const std::string& r) { return r == input + "\n"; }));
      kill(run.pid, signal);
      EXPECT_EQ(run.wait_ending(), "signal " + std::to_string(signal));
      close(ends[0]);
      EXPECT_EQ(read_file(path("out.txt")), input + "\n");
      EXPECT_EQ(read_file(path("err.txt")), signal_message(signal));
    }
  }
}

// An explanation whose reader went away leaves no verdict. With
// SIGPIPE at its default the run then ends by it, silently, as a process
// killed at the write would; with SIGPIPE ignored, it fails with the reason.
TEST_F(FileFaultTest, BrokenPipeForTheExplanationTakesTheVerdictBack) {
  const std::string input = long_explanation_input();
  write_file(path("in.txt"), input);
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
    fs::remove(path("out.txt"));  // else the next run would take it for a swapped input
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ChildLimits limits;
    limits.out_descriptor = ends[1];
    limits.pipe_ignored = ignored;
    // A reader that takes a little and goes, as head does.
    const Child run = start_tool({"-e", path("in.txt").string(), path("out.txt").string()},
                                 path("err.txt"), limits);
    close(ends[1]);
    char some[100];
    EXPECT_GT(read(ends[0], some, sizeof some), 0);
    close(ends[0]);
    EXPECT_EQ(run.wait_ending(), ignored ? "status 1" : "signal " + std::to_string(SIGPIPE));
    EXPECT_EQ(read_file(path("err.txt")), ignored ? "fdpreserve: write error: Broken pipe\n" : "");
    EXPECT_EQ(read_file(path("out.txt")), input + "\n");
  }
}

// A standard descriptor closed at the start is never taken by a file of the
// run, and using it fails as on the closed descriptor.
TEST_F(FileFaultTest, ClosedStandardDescriptorsStayOutOfTheReport) {
  // Two warnings, which must not reach the report through descriptor 2.
  const std::string input = "A,B\n\nA ->B\nC->A\n";
  write_file(path("in.txt"), input);
  const std::string report = input + "\nnem " + kVerdictLine;
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<int> closed;
    int status;
    std::string err;
    std::string report;
  };
  const Case cases[] = {
      {"standard error closed", {"-", "out.txt"}, {2}, 0, "", report},
      {"standard output closed, explanation",
       {"-q", "-e", "-", "out.txt"},
       {1},
       1,
       "fdpreserve: write error: Bad file descriptor\n",
       input + "\n"},
      {"standard output closed, report",
       {"in.txt", "-"},
       {1},
       1,
       "fdpreserve: cannot write standard output: Bad file descriptor\n",
       ""},
      {"standard input closed",
       {"-q", "-", "out.txt"},
       {0},
       1,
       "fdpreserve: cannot read standard input: Bad file descriptor\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path("out.txt"));
    ChildLimits limits;
    limits.in = path("in.txt");
    limits.closed = c.closed;
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
      arguments.push_back(argument == "out.txt" || argument == "in.txt" ? path(argument).string()
                                                                        : argument);
    const Child run = start_tool(arguments, path("err.txt"), limits);
    EXPECT_EQ(run.wait(), c.status);
    EXPECT_EQ(read_file(path("err.txt")), c.err);
    EXPECT_EQ(read_file(path("out.txt")), c.report);
    EXPECT_EQ(read_file(path("in.txt")), input);
  }
}

#ifdef __linux__
// Devices are shared by right: while one run writes /dev/null, others may
// too, by any name.
TEST_F(FileFaultTest, DevicesAreNotLocked) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", path("null-link"));
  write_file(path("in.txt"), "A\n\nA->A\n");
  const Child first = start_tool({path("fifo").string(), "/dev/null"}, path("err.txt"));
  const int fifo = open(path("fifo").c_str(), O_RDWR);
  ASSERT_GE(fifo, 0);
  // The first run holds its report open once a descriptor past 2 is /dev/null.
  const fs::path descriptors = "/proc/" + std::to_string(first.pid) + "/fd";
  bool open_report = false;
  for (int tries = 0; tries < 1000 && !open_report; ++tries) {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptors, ignored)) {
      open_report = open_report || (std::stoi(entry.path().filename().string()) > 2 &&
                                    fs::read_symlink(entry.path(), ignored) == "/dev/null");
    }
    if (!open_report) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(open_report);
  for (const std::string& report :
       {std::string("/dev/null"), path("null-link").string(), std::string("/dev/stdout")}) {
    SCOPED_TRACE(report);
    ChildLimits limits;
    limits.out = "/dev/null";
    const Child second = start_tool({path("in.txt").string(), report}, path("second.txt"), limits);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(read_file(path("second.txt")), "");
  }
  ASSERT_EQ(write(fifo, "A\n\nA->A\n", 8), 8);
  close(fifo);
  EXPECT_EQ(first.wait(), 0);
}
#endif

// Run as an unprivileged user even when the suite runs as root, so that the
// denials happen.
TEST_F(FileFaultTest, PermissionDeniedNamesTheFile) {
  if (geteuid() == 0) {
    ASSERT_EQ(chown(directory_.c_str(), kUnprivileged, kUnprivileged), 0);
  }
  write_file(path("in.txt"), "A\n\nA->A\n");
  write_file(path("unreadable.txt"), "A\n");
  fs::permissions(path("unreadable.txt"), fs::perms::none);
  fs::create_directory(path("read-only"));
  fs::permissions(path("read-only"), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  const std::string denied = error_text(EACCES);
  struct Case {
    fs::path input;
    fs::path report;
    std::string message;
  };
  const Case cases[] = {
      {path("unreadable.txt"), path("out.txt"),
       "cannot open input file '" + path("unreadable.txt").string() + "': " + denied},
      {path("in.txt"), path("read-only") / "out.txt",
       "cannot create report file '" + (path("read-only") / "out.txt").string() + "': " + denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Child child =
        start_tool({c.input.string(), c.report.string()}, path("err.txt"), {RLIM_INFINITY, true});
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(read_file(path("err.txt")), "fdpreserve: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(c.report));
  }
}

// A run parses on a second thread; where none can be started (here, a user
// allowed no more tasks than the one it has), it takes the lines in on the
// first, with the same report.
TEST_F(FileFaultTest, RunWithoutASecondThreadGivesTheSameReport) {
#ifdef FDPRESERVE_UNDER_ASAN
  GTEST_SKIP() << "LeakSanitizer needs a thread of its own at the exit";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  ASSERT_EQ(chown(directory_.c_str(), kUnprivileged, kUnprivileged), 0);
  std::string input;
  for (int i = 0; i < 3000; ++i) {
    input += 'A';
    input += std::to_string(i);
    input += ",B\n";
  }
  input += "\nA0->B\nB->A1\n";
  write_file(path("in.txt"), input);
  ChildLimits limits;
  limits.unprivileged = true;
  limits.processes = 1;
  const Child child =
      start_tool({path("in.txt").string(), path("out.txt").string()}, path("err.txt"), limits);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(read_file(path("err.txt")), "");
  EXPECT_TRUE(read_file(path("out.txt")) == input + "\n" + kVerdictLine);
#endif
}

}  // namespace
}  // namespace fdpreserve
