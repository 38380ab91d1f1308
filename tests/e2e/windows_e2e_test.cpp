// End-to-end checks that only the Windows build has to pass: file names
// outside the ANSI code page, the same-file refusal through the spellings
// that Windows treats as one path, the messages on stderr, the lock that
// keeps a second run off a report, a full disk, and a report shown on the
// console. It runs the
// executable named by FDPRESERVE_EXE through FDPRESERVE_LAUNCHER (wine), like
// e2e_test.cpp does; the windows preset registers it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/process.h"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::write_file;

// File names are given to the tool, and created here, as UTF-8; wine turns
// them into the UTF-16 that the tool's wide command line receives.
fs::path utf8_path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

const std::string kInput = "A,B\nB,C\n\nA->B\nB->C\nC->A\n";
const std::string kReport =
    "A,B\r\nB,C\r\n\r\nA->B\r\nB->C\r\nC->A\r\n\r\nf\xFCgg\xF5s\xE9g\xF5rz\xF5\r\n";

class WindowsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* exe = std::getenv("FDPRESERVE_EXE");
    if (exe == nullptr || *exe == '\0') GTEST_SKIP() << "FDPRESERVE_EXE names no Windows build";
    exe_ = exe;
    const char* launcher = std::getenv("FDPRESERVE_LAUNCHER");
    if (launcher != nullptr && *launcher != '\0') launcher_ = launcher;
    directory_ = testing_support::make_scratch_directory("fdpreserve-windows");
  }
  void TearDown() override {
    if (!directory_.empty()) fs::remove_all(directory_);
  }

  ProcessResult run(const std::vector<std::string>& arguments,
                    const testing_support::Redirects& redirects = {}) const {
    std::vector<std::string> command;
    if (!launcher_.empty()) command.push_back(launcher_);
    command.push_back(exe_);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing_support::run_process(command, directory_, redirects);
  }

  // Runs `command` as it is, in the test's directory.
  ProcessResult run_command(const std::vector<std::string>& command) const {
    return testing_support::run_process(command, directory_);
  }

  // The test directory as Windows sees it under wine, which maps the root of
  // the file system to drive Z:.
  std::string windows_directory() const {
    std::string path = "Z:" + directory_.string();
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  fs::path path(std::string_view name) const { return directory_ / utf8_path(name); }

  std::string exe_;
  std::string launcher_;
  fs::path directory_;
};

TEST_F(WindowsEndToEnd, NamesOutsideTheAnsiCodePageOpenAsInputAndReport) {
  struct Case {
    const char* input;
    const char* report;
  };
  const Case cases[] = {
      {"függőség-ő.txt", "jelentés-ő.txt"},
      {"依存関係.txt", "報告.txt"},
      {"függőség-ő.txt", "報告.txt"},
      {"in.txt", "mappa-ő/依存.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " -> " + c.report);
    write_file(path(c.input), kInput);
    fs::create_directories(path(c.report).parent_path());
    const ProcessResult result = run({c.input, c.report});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(read_file(path(c.report)), kReport);
    fs::remove(path(c.report));
  }
}

// A report on the console is shown as text through the console's wide
// output: UTF-8 lines as UTF-8, the others and the verdict as ISO 8859-2.
// Under wine a console is a terminal, which `script` gives the run; wine
// writes the console's text to it in the locale's encoding, UTF-8, among
// escape sequences of its own and CR before each line end.
TEST_F(WindowsEndToEnd, AReportOnTheConsoleIsShownAsText) {
  if (launcher_.empty() || !fs::exists("/usr/bin/script")) {
    GTEST_SKIP() << "needs wine and script(1) for a console";
  }
  write_file(path("utf8.txt"), "N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm\n");
  write_file(path("latin2.txt"), "Tan\xE1r,Id\xF5pont\n\nTan\xE1r->Id\xF5pont\n");
  const std::string verdict = "\n\nf\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const Case cases[] = {
      {{"utf8.txt"}, "N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm" + verdict},
      {{"--utf8-report", "utf8.txt"}, "N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm" + verdict},
      {{"latin2.txt"}, "Tan\xC3\xA1r,Id\xC5\x91pont\n\nTan\xC3\xA1r->Id\xC5\x91pont" + verdict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::string command = "'" + launcher_ + "' '" + exe_ + "' -q";
    for (const std::string& argument : c.arguments) command += " '" + argument + "'";
    command += " -";
    const ProcessResult result = run_command({"/usr/bin/script", "-qec", command, "/dev/null"});
    EXPECT_EQ(result.exit_status, 0);
    std::string shown;
    for (std::size_t at = 0; at < result.out.size(); ++at) {
      const char c = result.out[at];
      if (c == '\x1b' && at + 1 < result.out.size() && result.out[at + 1] == '[') {
        at += 2;
        while (at < result.out.size() && !std::isalpha(static_cast<unsigned char>(result.out[at])))
          ++at;
      } else if (c != '\r') {
        shown += c;
      }
    }
    EXPECT_EQ(shown, c.shown) << ::testing::PrintToString(result.out);
  }
  // Redirected, the report keeps its bytes.
  const ProcessResult redirected = run({"-q", "latin2.txt", "-"});
  EXPECT_EQ(
      redirected.out,
      "Tan\xE1r,Id\xF5pont\r\n\r\nTan\xE1r->Id\xF5pont\r\n\r\nf\xFCgg\xF5s\xE9g\xF5rz\xF5\r\n");
}

// Options, "--" and "-" come through the wide command line like the names.
TEST_F(WindowsEndToEnd, OptionsAndStandardStreamsWithNamesOutsideTheAnsiCodePage) {
  write_file(path("függőség-ő.txt"), kInput);
  ProcessResult result = run({"-q", "--", "függőség-ő.txt", "-"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, kReport);  // binary standard output: CR LF once, verdict bytes exact
  EXPECT_EQ(result.err, "");

  result = run({"--explain", "függőség-ő.txt", "報告.txt"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.out.ends_with(
      "verdict: f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (dependency-preserving)\r\n"))
      << result.out;
  EXPECT_EQ(read_file(path("報告.txt")), kReport);

  result = run({"függőség-ő.txt", "報告.txt", "többlet-ő.txt"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "fdpreserve: warning: ignoring extra operand 'többlet-ő.txt'\r\n");

  write_file(path("kevés-ő.txt"), "A, B\n\nA->B\n");
  result = run({"kevés-ő.txt", "報告.txt"});
  EXPECT_EQ(result.err,
            "fdpreserve: kevés-ő.txt:1: warning: name ' B' begins with a space, which is part of "
            "the name; did you mean 'B'?\r\n"
            "fdpreserve: kevés-ő.txt:3: warning: no sub-scheme holds 'B'; a sub-scheme holds ' B', "
            "whose spaces and tabs are part of the name: write 'B' there instead\r\n");
}

// Every pair names in.txt twice; Windows file names ignore case and accept
// either slash.
TEST_F(WindowsEndToEnd, RefusesTheInputAsReportUnderAnySpelling) {
  fs::create_directory(path("sub"));
  write_file(path("sub/in.txt"), kInput);
  write_file(path("függőség-ő.txt"), kInput);
  struct Case {
    std::string input;
    std::string report;
  };
  const Case cases[] = {
      {"sub/in.txt", "SUB/IN.TXT"},
      {"sub/in.txt", ".\\sub\\in.txt"},
      {"sub\\in.txt", "sub/in.txt"},
      {"sub/in.txt", "sub\\..\\sub\\In.Txt"},
      {"sub\\in.txt", windows_directory() + "\\sub\\in.txt"},
      {"függőség-ő.txt", "FÜGGŐSÉG-Ő.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " -> " + c.report);
    const ProcessResult result = run({c.input, c.report});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "fdpreserve: report file '" + c.report + "' is the input file '" +
                              c.input + "'; refusing to overwrite it\r\n");
    EXPECT_EQ(read_file(path("sub/in.txt")), kInput);
    EXPECT_EQ(read_file(path("függőség-ő.txt")), kInput);
  }
}

// Messages name the file as it was given, in UTF-8, and end with CR LF like
// any text the Windows build writes. The system's reason is spelt out where
// it does not depend on the C runtime's wording.
TEST_F(WindowsEndToEnd, FailuresNameTheFileAndSetTheExitStatus) {
  write_file(path("in.txt"), kInput);
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string message;
  };
  const Case cases[] = {
      {{"hiányzó-ő.txt", "report.txt"},
       1,
       "fdpreserve: cannot open input file 'hiányzó-ő.txt': No such file or directory\r\n"},
      {{"in.txt", "nincs-mappa-ő\\報告.txt"},
       1,
       "fdpreserve: cannot create report file 'nincs-mappa-ő\\報告.txt': No such file or "
       "directory\r\n"},
      {{"in.txt", "bad?name.txt"}, 1, "fdpreserve: cannot create report file 'bad?name.txt': "},
      {{"függőség-ő.txt"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = run(c.arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.out, "");
    if (c.message.empty()) {
      EXPECT_EQ(result.err, "fdpreserve: missing REPORT operand after '" + c.arguments[0] +
                                "'\r\nTry 'fdpreserve --help' for more information.\r\n");
    } else {
      EXPECT_TRUE(result.err.starts_with(c.message)) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
      EXPECT_TRUE(result.err.ends_with("\r\n")) << result.err;
    }
    EXPECT_FALSE(fs::exists(path("report.txt")));
    EXPECT_EQ(read_file(path("in.txt")), kInput);
  }
}

// The first run waits on a FIFO with its report locked; a second run on the
// same report is refused and leaves it alone.
TEST_F(WindowsEndToEnd, SecondRunOnAReportInUseIsRefused) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  write_file(path("in.txt"), kInput);
  std::vector<std::string> first{exe_, "fifo", "report.txt"};
  if (!launcher_.empty()) first.insert(first.begin(), launcher_);
  std::vector<char*> argv;
  for (std::string& word : first) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
        chdir(directory_.c_str()) != 0) {
      _exit(126);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Read and write, so that the open does not wait for the tool: a run that
  // failed to start cannot hang the test.
  const int fifo = open(path("fifo").c_str(), O_RDWR);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(write(fifo, "A,B\nC,", 6), 6);
  std::string report;
  for (int tries = 0; tries < 3000 && report != "A,B\r\n"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    report = read_file(path("report.txt"));
  }
  EXPECT_EQ(report, "A,B\r\n");

  const ProcessResult second = run({"in.txt", "report.txt"});
  EXPECT_EQ(second.exit_status, 1);
  EXPECT_EQ(second.err,
            "fdpreserve: cannot create report file 'report.txt': another run is writing it\r\n");
  EXPECT_EQ(read_file(path("report.txt")), "A,B\r\n");

  ASSERT_EQ(write(fifo, "D\n\nA->B\n", 8), 8);
  close(fifo);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(path("report.txt")),
            "A,B\r\nC,D\r\n\r\nA->B\r\n\r\nf\xFCgg\xF5s\xE9g\xF5rz\xF5\r\n");
}

// A full disk cuts the report back to whole lines and says so. Needs a small
// tmpfs, so root.
TEST_F(WindowsEndToEnd, FullDiskLeavesWholeLines) {
  fs::create_directory(path("small-disk"));
  if (mount("tmpfs", path("small-disk").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs could be mounted";
  }
  std::string input;
  std::string echo;
  for (int i = 0; input.size() < 200'000; ++i) {
    const std::string line = "A" + std::to_string(i) + ",B,C";
    input += line + "\n";
    echo += line + "\r\n";
  }
  write_file(path("in.txt"), input);
  const ProcessResult result = run({"in.txt", "small-disk\\out.txt"});
  const std::string report = read_file(path("small-disk") / "out.txt");
  fs::remove(path("small-disk") / "out.txt");
  // The report on standard output, redirected to the same small disk.
  testing_support::Redirects to_disk;
  to_disk.output = "small-disk/so.txt";
  const ProcessResult on_stdout = run({"in.txt", "-"}, to_disk);
  const std::string stdout_report = read_file(path("small-disk") / "so.txt");
  fs::remove(path("small-disk") / "so.txt");
  // An explanation longer than the disk: the report, elsewhere, keeps no
  // verdict.
  std::string explained_input = "A,B\n\n";
  for (int i = 0; i < 5000; ++i) explained_input += "A->B\n";
  write_file(path("short.txt"), explained_input);
  const ProcessResult explained = run({"-e", "short.txt", "r.txt"}, to_disk);
  umount(path("small-disk").c_str());
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(
      result.err,
      "fdpreserve: cannot write report file 'small-disk\\out.txt': No space left on device\r\n");
  EXPECT_GT(report.size(), 60'000u);
  EXPECT_TRUE(report.ends_with("\r\n"));
  EXPECT_TRUE(echo.starts_with(report));
  EXPECT_EQ(on_stdout.exit_status, 1);
  EXPECT_EQ(on_stdout.err, "fdpreserve: cannot write standard output: No space left on device\r\n");
  // Wine refuses to truncate an inherited standard output (_chsize_s says
  // EBADF, the handle calls ERROR_INVALID_HANDLE), so that report keeps
  // the bytes that fitted there; only the reason is checked.
  EXPECT_TRUE(echo.starts_with(stdout_report.substr(0, stdout_report.rfind("\r\n"))));
  EXPECT_EQ(explained.exit_status, 1);
  EXPECT_EQ(explained.err, "fdpreserve: write error: No space left on device\r\n");
  EXPECT_FALSE(read_file(path("r.txt")).ends_with("rz\xF5\r\n"));
}

}  // namespace
}  // namespace fdpreserve
