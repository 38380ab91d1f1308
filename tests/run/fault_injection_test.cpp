// Faults injected at every point where a run can fail: a read error after
// any number of input bytes, a write error after any number of report lines,
// a failed allocation at any allocation of a run, an address-space limit on
// the real process, and report paths that must be refused. Faults at the
// file layer itself are in file_fault_test.cpp. After each fault
// the report holds exactly the lines completed before it and no verdict, the
// exit status is 1 and one message says what failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "io/byte_io.h"
#include "run/report_writer.h"
#include "run/run.h"
#include "testing/failing_allocator.h"
#include "testing/files.h"
#include "testing/memory_io.h"
#include "testing/sanitizers.h"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing_support::FailingSource;
using testing_support::MemorySource;
using testing_support::read_file;
using testing_support::StringSink;
using testing_support::write_file;

// No line end after the last line, so that every read up to the end of the
// input matters: the run needs the read that finds the end.
constexpr std::string_view kInput = "A,B\r\nB,C\n\nA->B\r\nB->C\nC->A";
const std::string kReport = "A,B\nB,C\n\nA->B\nB->C\nC->A\n\n" + std::string(kVerdictWord) + "\n";

// The first `count` lines of `report`, each with its line end.
std::string first_lines(std::string_view report, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < count; ++line) end = report.find('\n', end) + 1;
  return std::string(report.substr(0, end));
}

std::size_t line_ends_in(std::string_view bytes) {
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// True when `report` is some number of whole lines from the start of
// kReport, the verdict not among them.
bool is_report_without_verdict(std::string_view report) {
  const std::size_t lines = line_ends_in(report);
  return lines < line_ends_in(kReport) && report == first_lines(kReport, lines);
}

// Keeps what was flushed, as the file on disk does, and fails once
// `lines_before_failure` lines have been flushed: at the next write, or, as
// a buffered file on a full disk does, only at the next flush.
class FailingSink final : public ByteSink {
 public:
  enum class FailingStep { write, flush };

  FailingSink(std::size_t lines_before_failure, FailingStep step)
      : lines_left_(lines_before_failure), step_(step) {}

  std::error_code write(std::string_view bytes) override {
    if (lines_left_ == 0 && step_ == FailingStep::write) return kNoSpace;
    pending_ += bytes;
    return {};
  }
  std::error_code flush() override {
    if (lines_left_ == 0) return kNoSpace;
    lines_left_ -= std::min(lines_left_, line_ends_in(pending_));
    flushed_ += pending_;
    pending_.clear();
    return {};
  }
  const std::string& flushed() const { return flushed_; }

 private:
  static inline const std::error_code kNoSpace =
      std::make_error_code(std::errc::no_space_on_device);
  std::size_t lines_left_;
  FailingStep step_;
  std::string pending_;
  std::string flushed_;
};

TEST(ReadFault, EveryCutOfTheInputKeepsOnlyTheLinesCompletedBefore) {
  const std::string message =
      "cannot read input file 'in.txt': " + std::make_error_code(std::errc::io_error).message();
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, kInput.size()}) {
    for (std::size_t cut = 0; cut <= kInput.size(); ++cut) {
      SCOPED_TRACE("chunk " + std::to_string(chunk) + ", failing after byte " +
                   std::to_string(cut));
      FailingSource source(kInput, cut, chunk);
      StringSink sink;
      const RunResult result =
          run_report(source, sink, {"in.txt", "out.txt"}, RunOptions{.line_end = LineEnd::lf});
      EXPECT_FALSE(result.verdict.has_value());
      EXPECT_EQ(result.kind, ErrorKind::input_read);
      EXPECT_EQ(result.error, message);
      EXPECT_EQ(sink.bytes(), first_lines(kReport, line_ends_in(kInput.substr(0, cut))));
    }
  }
}

TEST(WriteFault, EveryLineThatFailsKeepsTheLinesBefore) {
  const std::string message = "cannot write report file 'out.txt': " +
                              std::make_error_code(std::errc::no_space_on_device).message();
  for (FailingSink::FailingStep step :
       {FailingSink::FailingStep::write, FailingSink::FailingStep::flush}) {
    for (std::size_t lines = 0; lines <= line_ends_in(kReport); ++lines) {
      SCOPED_TRACE(std::string(step == FailingSink::FailingStep::write ? "write" : "flush") +
                   " fails after " + std::to_string(lines) + " lines");
      MemorySource source(kInput);
      FailingSink sink(lines, step);
      const RunResult result =
          run_report(source, sink, {"in.txt", "out.txt"}, RunOptions{.line_end = LineEnd::lf});
      if (lines == line_ends_in(kReport)) {
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(sink.flushed(), kReport);
      } else {
        EXPECT_FALSE(result.verdict.has_value());
        EXPECT_EQ(result.kind, ErrorKind::report_write);
        EXPECT_EQ(result.error, message);
        EXPECT_EQ(sink.flushed(), first_lines(kReport, lines));
      }
    }
  }
}

// A temporary directory for the runs that need real files.
class FileFault : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = testing_support::make_scratch_directory("fdpreserve-fault");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory_, ignored);
  }

  fs::path path(std::string_view name) const { return directory_ / name; }

  struct Outcome {
    int status;
    std::string err;
  };
  static Outcome run(const fs::path& input, const fs::path& report) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_command_line({input, report}, out, err);
    EXPECT_EQ(out.str(), "");
    return {status, err.str()};
  }

  fs::path directory_;
};

#ifdef __linux__
TEST_F(FileFault, ReadErrorOfARealFileLeavesAnEmptyReport) {
  // Reading a process's memory from address 0 fails with EIO at once.
  const Outcome outcome = run("/proc/self/mem", path("out.txt"));
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_EQ(outcome.err,
            "fdpreserve: cannot read input file '/proc/self/mem': Input/output error\n");
  EXPECT_EQ(read_file(path("out.txt")), "");
}
#endif

// With --explain too: the explanation is written out before the verdict
// line is, so no allocation of it can leave a verdict behind.
TEST_F(FileFault, EveryFailedAllocationEndsInTheOutOfMemoryMessage) {
  write_file(path("in.txt"), kInput);
  for (bool explain : {false, true}) {
    SCOPED_TRACE(explain ? "explained" : "plain");
    std::vector<fs::path> arguments{path("in.txt"), path("out.txt")};
    if (explain) arguments.insert(arguments.begin(), "-e");
    std::ostringstream clean_out;
    std::ostringstream clean_err;
    ASSERT_EQ(run_command_line(arguments, clean_out, clean_err), kExitSuccess);
    bool completed = false;
    for (long allocation = 0; !completed; ++allocation) {
      SCOPED_TRACE("allocation " + std::to_string(allocation) + " fails");
      fs::remove(path("out.txt"));
      std::ostringstream out;
      std::ostringstream err;
      failing_allocator::fail_after(allocation);
      const int status = run_command_line(arguments, out, err);
      completed = failing_allocator::disarm();
      // A few allocations have a way around them (a thread that cannot be
      // had): the run then completes as if none had failed.
      if (completed || status == kExitSuccess) {
        EXPECT_EQ(status, kExitSuccess);
        EXPECT_EQ(read_file(path("out.txt")), kReport);
        EXPECT_EQ(out.str(), clean_out.str());
      } else {
        EXPECT_EQ(status, kExitFailure);
        // The string stream standing for standard output may be what
        // cannot grow: a write error, after part of the explanation.
        if (err.str().starts_with("fdpreserve: write error")) {
          EXPECT_EQ(err.str(), "fdpreserve: write error: Input/output error\n");
          EXPECT_TRUE(clean_out.str().starts_with(out.str()));
        } else {
          // Memory may run out midway through the explanation.
          EXPECT_EQ(err.str(), "fdpreserve: out of memory\n");
          EXPECT_TRUE(clean_out.str().starts_with(out.str()));
        }
        // A failure before the report was created leaves no report.
        if (fs::exists(path("out.txt"))) {
          EXPECT_TRUE(is_report_without_verdict(read_file(path("out.txt"))));
        }
      }
      ASSERT_LT(allocation, 100000) << "the run never completes";
    }
  }
}

// The real process under an address-space limit. ASan reserves terabytes of
// address space for itself, so it cannot run under such a limit.
TEST_F(FileFault, AddressSpaceLimitEndsTheProcessWithTheMessage) {
#ifdef FDPRESERVE_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit and AddressSanitizer do not mix";
#else
  constexpr rlim_t kLimit = 64 << 20;
  // About 21 MB of names: the line is read whole, but its set and the
  // parser's sorted views take more than the limit.
  std::string many_names;
  for (int i = 0; i < 2'500'000; ++i) {
    many_names += 'n';
    many_names += std::to_string(i);
    many_names += ',';
  }
  struct Case {
    const char* what;
    std::string big_line;
    bool echoed;  // whether the big line was read whole, and so echoed, before memory ran out
  };
  const Case cases[] = {
      {"a line longer than the limit", std::string(96 << 20, 'x'), false},
      {"a line whose names outgrow the limit", many_names, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), "A,B\n" + c.big_line + "\n\nA->B\n");
    const std::string input = path("in.txt").string();
    const std::string report = path("out.txt").string();
    const std::string err = path("err.txt").string();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      const rlimit limit{kLimit, kLimit};
      const int err_file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (setrlimit(RLIMIT_AS, &limit) != 0 || err_file < 0 || dup2(err_file, 2) < 0) _exit(126);
      execl(FDPRESERVE_EXE, FDPRESERVE_EXE, input.c_str(), report.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitFailure);
    EXPECT_EQ(read_file(err), "fdpreserve: out of memory\n");
    // The lines are parsed on a second thread, so the run may have echoed
    // the lines after the big one before its names ran out of memory; it
    // never writes the verdict.
    const std::string shown = read_file(report);
    const std::string echoed = c.echoed ? "A,B\n" + c.big_line + "\n" : "A,B\n";
    const std::string all_but_verdict = "A,B\n" + c.big_line + "\n\nA->B\n\n";
    EXPECT_TRUE(shown.starts_with(echoed) && all_but_verdict.starts_with(shown))
        << shown.size() << " bytes of report";
  }
#endif
}

TEST_F(FileFault, ReportPathThatIsADirectoryIsRefusedAndLeftAlone) {
  write_file(path("in.txt"), kInput);
  fs::create_directory(path("folder"));
  write_file(path("folder") / "kept.txt", "kept");
  const Outcome outcome = run(path("in.txt"), path("folder"));
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_EQ(outcome.err, "fdpreserve: cannot create report file '" + path("folder").string() +
                             "': " + std::make_error_code(std::errc::is_a_directory).message() +
                             "\n");
  EXPECT_EQ(read_file(path("folder") / "kept.txt"), "kept");
}

// The report names the input through links, from either side.
TEST_F(FileFault, InputReachedThroughASymbolicLinkIsNeverOverwritten) {
  struct Case {
    const char* what;
    const char* input;
    const char* report;
  };
  const Case cases[] = {
      {"input is a link to the report", "link.txt", "in.txt"},
      {"report is a link to a link to the input", "in.txt", "link-to-link.txt"},
      {"report lies in a linked folder", "in.txt", "linked-folder/in.txt"},
  };
  write_file(path("in.txt"), kInput);
  fs::create_symlink("in.txt", path("link.txt"));
  fs::create_symlink("link.txt", path("link-to-link.txt"));
  fs::create_directory_symlink(".", path("linked-folder"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = run(path(c.input), path(c.report));
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.err, "fdpreserve: report file '" + path(c.report).string() +
                               "' is the input file '" + path(c.input).string() +
                               "'; refusing to overwrite it\n");
    EXPECT_EQ(read_file(path("in.txt")), kInput);
  }
}

}  // namespace
}  // namespace fdpreserve
