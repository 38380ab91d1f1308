// Runs the built executable as a user does and checks report bytes, exit
// statuses and messages.
//
// The executable under test comes from the environment, so the same suite
// also checks a cross-built binary through an emulator:
//   FDPRESERVE_EXE       the executable (default: the one built with the tests)
//   FDPRESERVE_LAUNCHER  a program to run it with, e.g. wine (default: none)
//   FDPRESERVE_LINE_END  "crlf" when its reports end lines with CR LF
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::write_file;

std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Expected report text is written with LF; this gives it the line ends of
// the executable under test.
std::string with_line_ends(std::string_view lf_text) {
  if (environment("FDPRESERVE_LINE_END", "lf") != "crlf") return std::string(lf_text);
  std::string text;
  for (char c : lf_text) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Shows bytes with control and high bytes escaped, for failure messages.
std::string shown(std::string_view bytes) { return ::testing::PrintToString(std::string(bytes)); }

const std::string kVerdict = "f\xFCgg\xF5s\xE9g\xF5rz\xF5";

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { directory_ = testing_support::make_scratch_directory("fdpreserve-e2e"); }
  void TearDown() override { fs::remove_all(directory_); }

  // Runs the tool in the test's directory, so relative paths resolve there.
  ProcessResult run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command;
    const std::string launcher = environment("FDPRESERVE_LAUNCHER", "");
    if (!launcher.empty()) command.push_back(launcher);
    command.push_back(environment("FDPRESERVE_EXE", FDPRESERVE_BUILT_EXE));
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing_support::run_process(command, directory_);
  }

  fs::path path(const fs::path& relative) const { return directory_ / relative; }

  fs::path directory_;
};

TEST_F(EndToEnd, ReportsMatchTheFixturesByteForByte) {
  int fixtures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDPRESERVE_E2E_DATA_DIR)) {
    if (entry.path().extension() != ".input") continue;
    ++fixtures;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    fs::copy_file(entry.path(), path("in.txt"), fs::copy_options::overwrite_existing);
    const ProcessResult result = run({"in.txt", "report.txt"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string expected =
        with_line_ends(read_file(fs::path(entry.path()).replace_extension(".report")));
    const std::string report = read_file(path("report.txt"));
    EXPECT_EQ(report, expected) << "report " << shown(report) << "\nexpected " << shown(expected);
  }
  EXPECT_GT(fixtures, 0) << "no fixtures found in " << FDPRESERVE_E2E_DATA_DIR;
}

TEST_F(EndToEnd, EmptiesAnExistingReportAndIgnoresExtraArguments) {
  write_file(path("in.txt"), "A\n\nA->A\n");
  write_file(path("report.txt"), std::string(1000, 'x'));
  const ProcessResult result = run({"in.txt", "report.txt", "extra", "--help"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read_file(path("report.txt")), with_line_ends("A\n\nA->A\n\n" + kVerdict + "\n"));
}

TEST_F(EndToEnd, UsageHelpAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    bool usage_on_stdout;
    bool usage_on_stderr;
  };
  const Case cases[] = {
      {{}, 2, false, true},
      {{"in.txt"}, 2, false, true},
      {{"--version", "x"}, 1, false, false},  // two arguments are always two paths
      {{"--help"}, 0, true, false},
      {{"-h"}, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.out.starts_with("usage: fdpreserve INPUT REPORT"), c.usage_on_stdout);
    EXPECT_EQ(result.err.starts_with("usage: fdpreserve INPUT REPORT"), c.usage_on_stderr);
  }
  const ProcessResult version = run({"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with("fdpreserve ")) << version.out;
  EXPECT_EQ(version.err, "");
}

// Each case prepares the directory, runs the tool on `arguments` and expects
// status 1, one message line starting with `message`, and both in.txt and an
// earlier report.txt unchanged.
TEST_F(EndToEnd, FailuresReportTheFileAndLeaveTheInputIntact) {
  const std::string input = "A,B\n\nA->B\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path& directory)> prepare;
    std::vector<std::string> arguments;
    std::string message;
  };
  const auto nothing = [](const fs::path&) {};
  const Case cases[] = {
      {"missing input",
       nothing,
       {"missing.txt", "report.txt"},
       "fdpreserve: cannot open input file 'missing.txt': "},
      {"input is a directory",
       [](const fs::path& d) { fs::create_directory(d / "folder"); },
       {"folder", "report.txt"},
       "fdpreserve: cannot open input file 'folder': "},
      {"report in a missing folder",
       nothing,
       {"in.txt", "no/such/folder/report.txt"},
       "fdpreserve: cannot create report file 'no/such/folder/report.txt': "},
      {"report is the input",
       nothing,
       {"in.txt", "in.txt"},
       "fdpreserve: report file 'in.txt' is the input file 'in.txt'; refusing to overwrite it"},
      {"report is the input, spelt otherwise",
       [](const fs::path& d) { fs::create_directory(d / "sub"); },
       {"in.txt", "./sub/../in.txt"},
       "fdpreserve: report file './sub/../in.txt' is the input file 'in.txt'"},
      {"report is a hard link to the input",
       [](const fs::path& d) { fs::create_hard_link(d / "in.txt", d / "hard.txt"); },
       {"in.txt", "hard.txt"},
       "fdpreserve: report file 'hard.txt' is the input file 'in.txt'"},
      {"report is a symbolic link to the input",
       [](const fs::path& d) { fs::create_symlink("in.txt", d / "soft.txt"); },
       {"in.txt", "soft.txt"},
       "fdpreserve: report file 'soft.txt' is the input file 'in.txt'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), input);
    write_file(path("report.txt"), "old report");
    c.prepare(directory_);
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(read_file(path("in.txt")), input);
    EXPECT_EQ(read_file(path("report.txt")), "old report");
    fs::remove_all(directory_);
    fs::create_directory(directory_);
  }
}

TEST_F(EndToEnd, MissingInputCreatesNoReport) {
  EXPECT_EQ(run({"missing.txt", "new.txt"}).exit_status, 1);
  EXPECT_FALSE(fs::exists(path("new.txt")));
}

TEST_F(EndToEnd, DependencyLineWithoutArrowStopsAfterEchoingIt) {
  write_file(path("in.txt"), "A\n\nA->B\nA=>B\nB->A\n");
  const ProcessResult result = run({"in.txt", "report.txt"});
  EXPECT_EQ(result.exit_status, 1);
  // Messages are text too: the Windows build ends them with CR LF.
  EXPECT_EQ(result.err,
            with_line_ends("fdpreserve: in.txt:4: dependency line has no \"->\": A=>B\n"));
  EXPECT_EQ(read_file(path("report.txt")), with_line_ends("A\n\nA->B\nA=>B\n"));
}

TEST_F(EndToEnd, FullDiskIsAWriteError) {
  if (!fs::exists("/dev/full") || !environment("FDPRESERVE_LAUNCHER", "").empty()) {
    GTEST_SKIP() << "needs /dev/full and a native executable";
  }
  write_file(path("in.txt"), "A\n");
  const ProcessResult result = run({"in.txt", "/dev/full"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "fdpreserve: cannot write report file '/dev/full': No space left on device\n");
}

}  // namespace
}  // namespace fdpreserve
