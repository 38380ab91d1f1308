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
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/process.h"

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
  void SetUp() override {
    directory_ = testing_support::make_scratch_directory("fdpreserve-e2e");
    // The options are permuted only without it; the cases that want it set
    // it themselves. The messages are English, in the C locale, unless a
    // case asks for another.
    unsetenv("POSIXLY_CORRECT");
    unsetenv("LANGUAGE");
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Runs the tool in the test's directory, so relative paths resolve there.
  ProcessResult run(const std::vector<std::string>& arguments,
                    const testing_support::Redirects& redirects = {}) const {
    std::vector<std::string> command;
    const std::string launcher = environment("FDPRESERVE_LAUNCHER", "");
    if (!launcher.empty()) command.push_back(launcher);
    command.push_back(environment("FDPRESERVE_EXE", FDPRESERVE_BUILT_EXE));
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing_support::run_process(command, directory_, redirects);
  }

  fs::path path(const fs::path& relative) const { return directory_ / relative; }

  // `options` followed by in.txt, which holds `input`, and report.txt,
  // which no earlier run left behind.
  std::vector<std::string> with_fresh_operands(const std::string& input,
                                               std::vector<std::string> options) const {
    write_file(path("in.txt"), input);
    fs::remove(path("report.txt"));
    options.insert(options.end(), {"in.txt", "report.txt"});
    return options;
  }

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
    const std::string expected =
        with_line_ends(read_file(fs::path(entry.path()).replace_extension(".report")));
    // Warnings (several fixtures are probable mistakes) never touch the report.
    for (bool quiet : {true, false}) {
      SCOPED_TRACE(quiet ? "quiet" : "with warnings");
      const ProcessResult result =
          run(quiet ? std::vector<std::string>{"-q", "in.txt", "report.txt"}
                    : std::vector<std::string>{"in.txt", "report.txt"});
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(result.out, "");
      if (quiet) {
        EXPECT_EQ(result.err, "");
      }
      const std::string report = read_file(path("report.txt"));
      EXPECT_EQ(report, expected) << "report " << shown(report) << "\nexpected " << shown(expected);
    }
  }
  EXPECT_GT(fixtures, 0) << "no fixtures found in " << FDPRESERVE_E2E_DATA_DIR;
}

TEST_F(EndToEnd, EmptiesAnExistingReport) {
  write_file(path("in.txt"), "A\n\nA->A\n");
  write_file(path("report.txt"), std::string(1000, 'x'));
  const ProcessResult result = run({"in.txt", "report.txt"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out + result.err, "");
  EXPECT_EQ(read_file(path("report.txt")), with_line_ends("A\n\nA->A\n\n" + kVerdict + "\n"));
}

const std::string kTry = "Try 'fdpreserve --help' for more information.\n";

// After "fdpreserve: in.txt".
const std::string kUtf8InputWarning =
    ": warning: the input is UTF-8 text, but the report's verdict is written in ISO 8859-2, so no "
    "one encoding shows the whole report; give --utf8-report to write the verdict in UTF-8\n";

// The command line by the GNU conventions. Each case runs in a directory
// holding in.txt and -odd.txt (the same small input) and compares stdout and
// stderr whole, or by their first line when `first_line_only`; a case that
// names `report` expects that file to hold the report afterwards.
TEST_F(EndToEnd, CommandLineCases) {
  const std::string input = "A,B\n\nA->B\n";
  const std::string report = input + "\n" + kVerdict + "\n";
  const std::string help = "Usage: fdpreserve [OPTION]... INPUT REPORT\n";
  const std::string explanation =
      "line 3: A->B: preserved: one sub-scheme holds it: A,B (line 1)\n"
      "verdict: f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 (dependency-preserving)\n";
  const std::vector<std::string> posix = {"POSIXLY_CORRECT=1"};
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string out;
    std::string err;
    std::string report = {};  // the file expected to hold the report
    std::string input = "/dev/null";
    bool first_line_only = false;
    std::vector<std::string> environment = {};
  };
  const Case cases[] = {
      {{}, 2, "", "fdpreserve: missing operand\n" + kTry},
      {{"in.txt"}, 2, "", "fdpreserve: missing REPORT operand after 'in.txt'\n" + kTry},
      {{"-q", "--", "in.txt"}, 2, "", "fdpreserve: missing REPORT operand after 'in.txt'\n" + kTry},
      {{"--bogus", "in.txt", "r.txt"}, 2, "", "fdpreserve: unrecognized option '--bogus'\n" + kTry},
      {{"-x", "in.txt", "r.txt"}, 2, "", "fdpreserve: invalid option -- 'x'\n" + kTry},
      {{"-qx", "in.txt", "r.txt"}, 2, "", "fdpreserve: invalid option -- 'x'\n" + kTry},
      {{"--help=yes"}, 2, "", "fdpreserve: option '--help' doesn't allow an argument\n" + kTry},
      {{"--st", "in.txt", "r.txt"}, 2, "", "fdpreserve: option '--st' is ambiguous\n" + kTry},
      {{"-e", "in.txt", "-"},
       2,
       "",
       "fdpreserve: --explain writes to standard output, so the report cannot go there too\n" +
           kTry},
      {{"in.txt", "-", "--json"},
       2,
       "",
       "fdpreserve: --json writes to standard output, so the report cannot go there too\n" + kTry},
      {{"--json", "-e", "in.txt", "r.txt"},
       2,
       "",
       "fdpreserve: --explain and --json both write to standard output; give one of them\n" + kTry},
      // Help and version: to stdout, and the first of them wins.
      {{"--help"}, 0, help, "", {}, "/dev/null", true},
      {{"-h", "--bogus"}, 0, help, "", {}, "/dev/null", true},
      {{"--he"}, 0, help, "", {}, "/dev/null", true},
      {{"--version", "in.txt", "r.txt"},
       0,
       "fdpreserve " FDPRESERVE_VERSION "\n",
       "",
       {},
       "/dev/null",
       true},
      {{"--bogus", "--help"}, 2, "", "fdpreserve: unrecognized option '--bogus'\n" + kTry},
      // Options are permuted: they may follow the operands, or stand between.
      {{"in.txt", "r.txt", "-e"}, 0, explanation, "", "r.txt"},
      {{"in.txt", "-e", "r.txt"}, 0, explanation, "", "r.txt"},
      {{"in.txt", "r.txt", "--help"}, 0, help, "", {}, "/dev/null", true},
      {{"in.txt", "r.txt", "--bogus"}, 2, "", "fdpreserve: unrecognized option '--bogus'\n" + kTry},
      {{"in.txt", "r.txt", "extra"},
       0,
       "",
       "fdpreserve: warning: ignoring extra operand 'extra'\n",
       "r.txt"},
      {{"in.txt", "r.txt", "extra", "-q", "more"}, 0, "", "", "r.txt"},
      {{"--strict", "in.txt", "r.txt", "extra"},
       2,
       "",
       "fdpreserve: extra operand 'extra'\n" + kTry},
      // "--" ends the options: what follows is an operand, "-e" too.
      {{"--", "-odd.txt", "r.txt"}, 0, "", "", "r.txt"},
      {{"in.txt", "--", "-e"}, 0, "", "", "-e"},
      {{"-q", "in.txt", "r.txt", "--", "--help"}, 0, "", "", "r.txt"},
      // POSIXLY_CORRECT: the first operand ends the options.
      {{"in.txt", "r.txt", "-e"},
       0,
       "",
       "fdpreserve: warning: ignoring extra operand '-e'\n",
       "r.txt",
       "/dev/null",
       false,
       posix},
      {{"-e", "in.txt", "r.txt"}, 0, explanation, "", "r.txt", "/dev/null", false, posix},
      {{"in.txt", "-e", "r.txt"},
       0,
       "",
       "fdpreserve: warning: ignoring extra operand 'r.txt'\n",
       "-e",
       "/dev/null",
       false,
       posix},
      // "-" is standard input as INPUT and standard output as REPORT.
      {{"-", "r.txt"}, 0, "", "", "r.txt", "in.txt"},
      {{"in.txt", "-"}, 0, report, ""},
      {{"--", "-", "-"}, 0, report, "", {}, "in.txt"},
      {{"-qe", "-", "r.txt"}, 0, explanation, "", "r.txt", "in.txt"},
      // Never empty the input, also when it is standard input; messages
      // name standard input as such.
      {{"-", "in.txt"},
       1,
       "",
       "fdpreserve: report file 'in.txt' is the file of standard input; refusing to overwrite "
       "it\n",
       {},
       "in.txt"},
      {{"-", "r.txt"},
       1,
       "",
       "fdpreserve: (standard input):3: dependency line has no \"->\": A\n",
       {},
       "bad.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + ::testing::PrintToString(c.environment));
    write_file(path("in.txt"), input);
    write_file(path("-odd.txt"), input);
    write_file(path("bad.txt"), "A\n\nA\n");
    testing_support::Redirects redirects;
    redirects.input = c.input;
    redirects.environment = c.environment;
    const ProcessResult result = run(c.arguments, redirects);
    EXPECT_EQ(result.exit_status, c.exit_status);
    const auto first_line = [](const std::string& text) {
      return text.substr(0, text.find('\n') + 1);
    };
    EXPECT_EQ(c.first_line_only ? first_line(result.out) : result.out, with_line_ends(c.out));
    EXPECT_EQ(c.first_line_only ? first_line(result.err) : result.err, with_line_ends(c.err));
    if (!c.report.empty()) {
      EXPECT_EQ(read_file(path(c.report)), with_line_ends(report));
    }
    EXPECT_EQ(read_file(path("in.txt")), input);
    fs::remove(path("r.txt"));
    fs::remove(path("-e"));
  }
}

// What scripts and graders rely on: --status, --strict and --json. Each
// case writes in.txt, runs the tool on it with report.txt as REPORT, and
// checks the exit status, the last line of stderr and whether the report
// got its verdict.
TEST_F(EndToEnd, StatusStrictAndJsonForScripts) {
  const std::string preserved = "A,B\nB,C\n\nA->B\nB->C\nC->A\n";
  const std::string lost = "A,C\nB,C\n\nA,B->C\n";
  const std::string spaced = "A, B\n\nA->B\n";  // a warning, and lost because of it
  const std::string unread = "A,B\n\nA->B\n\nB->A\n";
  const std::string refused = "A\n\nA->B\nA=>B\n";
  struct Case {
    std::vector<std::string> options;
    std::string input;
    int exit_status;
    std::string last_error;              // the last line of stderr; empty for none
    bool verdict;                        // whether the report ends with a verdict
    const char* json_verdict = nullptr;  // with --json: "preserved", "not_preserved" or "null"
    const char* json_error = nullptr;    // with --json: the error's kind, if any
  };
  const Case cases[] = {
      // --status: 0 preserved, 1 not, 2 trouble; without it, 0 for any verdict.
      {{"--status"}, preserved, 0, "", true},
      {{"--status"}, lost, 1, "", true},
      {{}, lost, 0, "", true},
      {{"--status"},
       refused,
       2,
       "fdpreserve: in.txt:4: dependency line has no \"->\": A=>B",
       false},
      {{}, refused, 1, "fdpreserve: in.txt:4: dependency line has no \"->\": A=>B", false},
      // --strict: a warning ends the run with 2 before the verdict.
      {{"--strict"},
       spaced,
       2,
       "fdpreserve: in.txt: 2 warnings, which --strict makes errors; no verdict was written",
       false},
      {{"--strict", "-q", "--status"},
       spaced,
       2,
       "fdpreserve: in.txt: 2 warnings, which --strict makes errors; no verdict was written",
       false},
      {{"--strict"},
       unread,
       2,
       "fdpreserve: in.txt: 1 warning, which --strict makes an error; no verdict was written",
       false},
      {{"--strict"}, preserved, 0, "", true},
      {{"--strict", "--status"}, lost, 1, "", true},
      // --json: the document on stdout, for a failed run too.
      {{"--json"}, preserved, 0, "", true, "preserved"},
      {{"--json", "--status", "-q"}, spaced, 1, "", true, "not_preserved"},
      {{"--json"},
       refused,
       1,
       "fdpreserve: in.txt:4: dependency line has no \"->\": A=>B",
       false,
       "null",
       "dependency_line"},
      {{"--json", "--strict", "-q"},
       spaced,
       2,
       "fdpreserve: in.txt: 2 warnings, which --strict makes errors; no verdict was written",
       false,
       "null",
       "warnings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + shown(c.input));
    const std::vector<std::string> arguments = with_fresh_operands(c.input, c.options);
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    std::string err = result.err;
    if (!err.empty() && err.back() == '\n') err.pop_back();
    if (!err.empty() && err.back() == '\r') err.pop_back();
    const std::string last_error = err.substr(err.find_last_of('\n') + 1);
    EXPECT_EQ(last_error, c.last_error) << result.err;
    const std::string report = read_file(path("report.txt"));
    EXPECT_EQ(report.find(kVerdict) != std::string::npos, c.verdict) << shown(report);
    if (c.json_verdict == nullptr) {
      EXPECT_EQ(result.out, "");
      continue;
    }
    const nlohmann::json document = nlohmann::json::parse(result.out);
    EXPECT_EQ(document.at("version"), 1);
    if (std::string_view(c.json_verdict) == "null") {
      EXPECT_TRUE(document.at("verdict").is_null());
    } else {
      EXPECT_EQ(document.at("verdict"), c.json_verdict);
    }
    if (c.json_error != nullptr) {
      EXPECT_EQ(document.at("error").at("kind"), c.json_error);
    } else {
      EXPECT_TRUE(document.at("error").is_null());
    }
    // Every warning is in the document, -q or not.
    EXPECT_EQ(document.at("warnings").size(), document.at("warning_count"));
    EXPECT_EQ(document.at("warning_count"), c.input == spaced ? 2 : c.input == refused ? 1 : 0);
  }
}

// --utf8-report: the verdict in UTF-8 after the input's lines as read, on
// standard output as in a file; the warning about an input whose encoding
// is not the verdict's, which -q removes and --strict makes an error; and
// the same warnings as JSON records.
TEST_F(EndToEnd, Utf8ReportWritesTheVerdictInUtf8) {
  const std::string utf8 = "N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm\n";
  const std::string latin2 = "A\nN\xE9v,C\xEDm\n\nN\xE9v->C\xEDm\n";
  const std::string lost = "A,C\nB,C\n\nA,B->C\n";
  const std::string utf8_verdict = "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91";
  const std::string not_utf8 =
      "fdpreserve: in.txt:2: warning: line is not UTF-8 text, but --utf8-report writes the verdict "
      "in UTF-8, so no one encoding shows the whole report; save the input as UTF-8, or leave out "
      "--utf8-report to write the verdict in ISO 8859-2\n";
  const std::string strict_error =
      "fdpreserve: in.txt: 1 warning, which --strict makes an error; no verdict was written\n";
  struct Case {
    std::vector<std::string> options;
    std::string input;
    std::string verdict;  // the report's last line; empty for none
    std::string err;
    int exit_status = 0;
  };
  const Case cases[] = {
      {{"--utf8-report"}, utf8, utf8_verdict, ""},
      {{"--utf8-report"}, lost, "nem " + utf8_verdict, ""},
      {{}, utf8, kVerdict, "fdpreserve: in.txt" + kUtf8InputWarning},
      {{"-q"}, utf8, kVerdict, ""},
      {{"--strict"}, utf8, "", "fdpreserve: in.txt" + kUtf8InputWarning + strict_error, 2},
      {{"--strict", "--status", "--utf8-report"}, utf8, utf8_verdict, ""},
      // An input that is not UTF-8 still gets the verdict asked for.
      {{"--utf8-report"}, latin2, utf8_verdict, not_utf8},
      {{"--utf8-report", "-q"}, latin2, utf8_verdict, ""},
      {{"--utf8-report", "--strict"}, latin2, "", not_utf8 + strict_error, 2},
      {{}, latin2, kVerdict, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " " + shown(c.input));
    std::vector<std::string> arguments = with_fresh_operands(c.input, c.options);
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.err, with_line_ends(c.err));
    const std::string expected =
        with_line_ends(c.input + "\n" + (c.verdict.empty() ? "" : c.verdict + "\n"));
    const std::string report = read_file(path("report.txt"));
    EXPECT_EQ(report, expected) << shown(report);
    if (c.exit_status != 0) continue;
    // A report on standard output has the same bytes.
    arguments.back() = "-";
    EXPECT_EQ(run(arguments).out, expected);
  }
  struct Record {
    std::vector<std::string> options;
    std::string input;
    const char* kind;
    nlohmann::json line;
  };
  const Record records[] = {
      {{}, utf8, "utf8_input", nullptr},
      {{"--utf8-report"}, latin2, "input_not_utf8", 2},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.kind);
    write_file(path("in.txt"), r.input);
    std::vector<std::string> arguments = r.options;
    arguments.insert(arguments.end(), {"--json", "-q", "in.txt", "report.txt"});
    const nlohmann::json document = nlohmann::json::parse(run(arguments).out);
    ASSERT_EQ(document.at("warnings").size(), 1u);
    EXPECT_EQ(document["warnings"][0].at("kind"), r.kind);
    EXPECT_EQ(document["warnings"][0].at("line"), r.line);
    EXPECT_EQ(document.at("verdict"), "preserved");
  }
}

// A REPORT that holds an input and no verdict is refused, unless --force is
// given: the operands are probably swapped. Each case writes `existing` to
// old.txt and runs the tool with in.txt as INPUT and old.txt as REPORT.
TEST_F(EndToEnd, SwappedOperandsAreRefused) {
  const std::string input = "A,B\n\nA->B\n";
  const std::string message =
      "fdpreserve: report file 'old.txt' holds dependencies and no verdict, as an input does; did "
      "you swap the operands? (--force overwrites it)\n";
  struct Case {
    const char* what;
    std::string existing;
    bool refused;
    std::vector<std::string> options = {};
  };
  const std::string utf8_verdict = "f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91";
  const Case cases[] = {
      {"an input", "X,Y\nY,Z\n\nX->Y\nY->Z\n", true},
      {"an input, with --force", "X,Y\n\nX->Y\n", false, {"--force"}},
      {"an input, with --force after the operands", "X,Y\n\nX->Y\n", false, {"--", "--force"}},
      {"an input with lines after its dependencies", "X,Y\n\nX->Y\n\nnotes\n", true},
      {"an input with CR LF line ends", "X,Y\r\n\r\nX->Y\r\n", true},
      {"a report of the tool", "X,Y\n\nX->Y\n\nnem " + kVerdict + "\n", false},
      {"a report of the Windows build", "X,Y\r\n\r\nX->Y\r\n\r\n" + kVerdict + "\r\n", false},
      {"a report converted to UTF-8", "X,Y\n\nX->Y\n\n" + utf8_verdict + "\n", false},
      {"a verdict as the last line", "X,Y\n\nX->Y\n\nnotes\n" + kVerdict, false},
      {"a report of an input without dependencies", "X,Y\n\n\n" + kVerdict + "\n", false},
      {"sub-schemes only", "X,Y\nY,Z\n", false},
      {"sub-schemes and an empty line", "X,Y\n\n", false},
      {"a dependency line without an arrow", "X\n\nX->Y\nX=>Y\n", false},
      {"text", "Dear student,\n\nsee you on Monday.\n", false},
      {"an empty file", "", false},
      {"the input ends at 0x1A before the dependencies", "X\n\x1A\nX->Y\n", false},
      // A failed run leaves a report of whole lines and no verdict, as an
      // input has them: it is refused too.
      {"a report without a verdict", "X,Y\n\nX->Y\n\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), input);
    write_file(path("old.txt"), c.existing);
    // Options listed after a "--" of the table go after the operands.
    const bool after = !c.options.empty() && c.options.front() == "--";
    std::vector<std::string> arguments = {"in.txt", "old.txt"};
    arguments.insert(after ? arguments.end() : arguments.begin(),
                     c.options.begin() + (after ? 1 : 0), c.options.end());
    const ProcessResult result = run(arguments);
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.err, with_line_ends(message));
      EXPECT_EQ(read_file(path("old.txt")), c.existing);
    } else {
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_EQ(read_file(path("old.txt")), with_line_ends(input + "\n" + kVerdict + "\n"));
    }
  }
  // The swap itself: a report as INPUT, the input as REPORT, also through
  // standard input; the report that is the input keeps its own message.
  write_file(path("in.txt"), input);
  fs::remove(path("old.txt"));
  ASSERT_EQ(run({"in.txt", "old.txt"}).exit_status, 0);
  const std::string old_report = read_file(path("old.txt"));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"old.txt", "in.txt"}, {"-", "in.txt"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    testing_support::Redirects redirects;
    redirects.input = "old.txt";
    const ProcessResult result = run(arguments, redirects);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("did you swap the operands?"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(path("in.txt")), input);
    EXPECT_EQ(read_file(path("old.txt")), old_report);
  }
  const ProcessResult same = run({"in.txt", "in.txt"});
  EXPECT_EQ(same.err, with_line_ends("fdpreserve: report file 'in.txt' is the input file "
                                     "'in.txt'; refusing to overwrite it\n"));
}

TEST_F(EndToEnd, HelpListsEveryOptionAndVersionNamesTheLicence) {
  const std::string help = run({"--help"}).out;
  for (const char* option : {"-e, --explain", "-q, --quiet", "--utf8-report", "-h, --help",
                             "--version", "Exit status:"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << " missing from\n" << help;
  }
  const std::string version = run({"--version"}).out;
  EXPECT_NE(version.find("Copyright (C) 2026 The fdpreserve developers"), std::string::npos);
  EXPECT_NE(version.find("MIT"), std::string::npos) << version;
}

// The messages in Hungarian, as the locale asks: the help, a usage error, a
// failure with the system's reason, the warnings and the explanation; the
// report keeps its bytes. The Hungarian locales need not be installed.
TEST_F(EndToEnd, SpeaksHungarianWhenTheLocaleAsksAndKeepsTheReport) {
  testing_support::Redirects hungarian;
  hungarian.environment = {"LC_ALL=hu_HU.UTF-8"};
  const ProcessResult help = run({"--help"}, hungarian);
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_TRUE(help.out.starts_with(
      with_line_ends("Használat: fdpreserve [KAPCSOLÓ]... BEMENET JELENTÉS\n"
                     "Eldönti, hogy egy felbontás megőrzi-e a funkcionális függőségek egy "
                     "halmazát.\n")))
      << help.out;
  for (const char* part :
       {"-e, --explain", "--json", "-q, --quiet", "--strict", "--status", "--force", "-h, --help",
        "--version", "Kilépési kód:", "A hibákat itt jelentse: <"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " missing from\n" << help.out;
  }
  EXPECT_NE(run({"--help"}).out, help.out);

  const ProcessResult usage = run({"in.txt"}, hungarian);
  EXPECT_EQ(usage.exit_status, 2);
  EXPECT_EQ(usage.err, with_line_ends("fdpreserve: hiányzik a JELENTÉS operandus a(z) 'in.txt' "
                                      "után\nTovábbi információ: 'fdpreserve --help'.\n"));
  const ProcessResult missing = run({"nincs.txt", "report.txt"}, hungarian);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, with_line_ends("fdpreserve: a bemeneti fájl ('nincs.txt') nem nyitható "
                                        "meg: Nincs ilyen fájl vagy könyvtár\n"));

  // The README's first warning example, and the first example explained.
  write_file(path("in.txt"), "A, B\nB, C\n\nA->C\nB->C\n");
  const ProcessResult warned = run({"-e", "in.txt", "hu.txt"}, hungarian);
  const ProcessResult english = run({"-e", "in.txt", "en.txt"});
  EXPECT_EQ(warned.exit_status, 0);
  EXPECT_EQ(warned.err,
            with_line_ends(
                "fdpreserve: in.txt:1: figyelmeztetés: a(z) ' B' név szóközzel kezdődik, amely a "
                "név része; erre gondolt: 'B'?\n"
                "fdpreserve: in.txt:2: figyelmeztetés: a(z) ' C' név szóközzel kezdődik, amely a "
                "név része; erre gondolt: 'C'?\n"
                "fdpreserve: in.txt:4: figyelmeztetés: egyik részséma sem tartalmazza ezt: 'C'; "
                "egy részséma a(z) ' C' nevet tartalmazza, amelynek szóközei és tabulátorai a név "
                "részei: írja oda helyette ezt: 'C'\n"
                "fdpreserve: in.txt:5: figyelmeztetés: egyik részséma sem tartalmazza ezt: 'C'; "
                "egy részséma a(z) ' C' nevet tartalmazza, amelynek szóközei és tabulátorai a név "
                "részei: írja oda helyette ezt: 'C'\n"));
  EXPECT_EQ(warned.out, with_line_ends("4. sor: A->C: elveszett: az elért halmaz A; hiányzik: C\n"
                                       "5. sor: B->C: elveszett: az elért halmaz B; hiányzik: C\n"
                                       "döntés: nem függőségőrző\n"));
  EXPECT_EQ(read_file(path("hu.txt")), read_file(path("en.txt")));
  EXPECT_EQ(english.out.substr(0, 7), "line 4:");

  fs::copy_file(fs::path(FDPRESERVE_EXAMPLES_DIR) / "preserved.txt", path("preserved.txt"));
  EXPECT_EQ(run({"-e", "preserved.txt", "-"}, hungarian).exit_status, 2);
  EXPECT_EQ(run({"-e", "preserved.txt", "report.txt"}, hungarian).out,
            with_line_ends("4. sor: A->B: megőrzött: egy részséma tartalmazza: A,B (1. sor)\n"
                           "5. sor: B->C: megőrzött: egy részséma tartalmazza: B,C (2. sor)\n"
                           "6. sor: C->A: megőrzött 2 lépésben:\n"
                           "  B,C (2. sor): C ismeretében hozzáveszi: B (felhasznált sorok: 6, 4)\n"
                           "  A,B (1. sor): B ismeretében hozzáveszi: A (felhasznált sorok: 5, 6)\n"
                           "döntés: függőségőrző\n"));
}

// Which variable decides, and what a terminal that is not UTF-8 gets: ő in
// ISO 8859-2, or the letters without accents. Windows has the console's
// wide output instead.
TEST_F(EndToEnd, TheLocaleChoosesTheLanguageAndTheTerminalsEncoding) {
  write_file(path("in.txt"), "A\n\n");
  const std::string hungarian_utf8 =
      "fdpreserve: in.txt:2: figyelmeztetés: egyetlen függőség sem olvasódott be: a részsémákat "
      "lezáró üres sort nem követi sor\n";
  const std::string english =
      "fdpreserve: in.txt:2: warning: no dependency was read: no line follows the empty line "
      "that ends the sub-schemes\n";
  struct Case {
    std::vector<std::string> environment;
    std::string err;
    bool posix_only = false;
  };
  const Case cases[] = {
      {{"LC_ALL=hu_HU.UTF-8"}, hungarian_utf8},
      {{"LC_ALL=", "LC_MESSAGES=hu_HU.UTF-8", "LANG=en_US.UTF-8"}, hungarian_utf8},
      {{"LC_ALL=", "LANG=en_US.UTF-8", "LANGUAGE=hu:en"}, hungarian_utf8},
      {{"LC_ALL=C", "LANG=hu_HU.UTF-8", "LANGUAGE=hu"}, english},
      {{"LC_ALL=de_DE.UTF-8"}, english},
      {{"LC_ALL=hu_HU.ISO-8859-2"},
       "fdpreserve: in.txt:2: figyelmeztet\xE9s: egyetlen f\xFCgg\xF5s\xE9g sem olvas\xF3"
       "dott "
       "be: a r\xE9szs\xE9m\xE1kat lez\xE1r\xF3 \xFCres sort nem k\xF6veti sor\n",
       true},
      {{"LC_ALL=hu_HU"},
       "fdpreserve: in.txt:2: figyelmeztetes: egyetlen fuggoseg sem olvasodott be: a reszsemakat "
       "lezaro ures sort nem koveti sor\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.environment));
    if (c.posix_only && !environment("FDPRESERVE_LAUNCHER", "").empty()) continue;
    testing_support::Redirects redirects;
    redirects.environment = c.environment;
    const ProcessResult result = run({"in.txt", "report.txt"}, redirects);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, with_line_ends(c.err));
  }
}

// A report on standard output that is appended to the input would grow the
// input while it is read.
TEST_F(EndToEnd, RefusesStandardOutputThatIsTheInput) {
  const std::string input = "A,B\n\nA->B\n";
  struct Case {
    std::vector<std::string> arguments;
    const char* input;
    std::string message;
  };
  const Case cases[] = {
      {{"in.txt", "-"}, "/dev/null", "standard output is the input file 'in.txt'"},
      {{"-", "-"}, "in.txt", "standard output is the file of standard input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    write_file(path("in.txt"), input);
    testing_support::Redirects appended;
    appended.input = c.input;
    appended.output = "in.txt";
    appended.append_output = true;
    const ProcessResult result = run(c.arguments, appended);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err,
              with_line_ends("fdpreserve: " + c.message + "; refusing to overwrite it\n"));
    EXPECT_EQ(read_file(path("in.txt")), input);
  }
}

TEST_F(EndToEnd, FailedWritesOfHelpAndVersionAreErrors) {
  if (!fs::exists("/dev/full") || !environment("FDPRESERVE_LAUNCHER", "").empty()) {
    GTEST_SKIP() << "needs /dev/full and a native executable";
  }
  write_file(path("in.txt"), "A,B\n\nA->B\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"-e", "in.txt", "r.txt"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    testing_support::Redirects full;
    full.output = "/dev/full";
    const ProcessResult result = run(arguments, full);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, "fdpreserve: write error: No space left on device\n");
  }
}

// A standard stream that fails fails the run, with the reason of the
// failed call, and leaves no verdict in the report: an explanation that
// cannot be written, short or longer than any buffer, takes the verdict
// back; a report on a full standard output, and an input that cannot be
// read (a directory), end the run before it.
TEST_F(EndToEnd, FailingStandardStreamsLeaveNoVerdict) {
  if (!fs::exists("/dev/full") || !environment("FDPRESERVE_LAUNCHER", "").empty()) {
    GTEST_SKIP() << "needs /dev/full and a native executable";
  }
  const std::string short_input = "A,B\n\nA->B\n";
  std::string long_input = "A0";
  std::string dependencies;
  for (int i = 1; i < 2000; ++i) {
    const std::string name = std::string("A").append(std::to_string(i));
    long_input.append(",").append(name);
    dependencies.append("A").append(std::to_string(i - 1)).append("->").append(name).append("\n");
  }
  long_input.append("\n\n").append(dependencies);
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> arguments;
    testing_support::Redirects redirects;
    std::string err;
    std::string report;  // in report.txt afterwards
  };
  const Case cases[] = {
      {"short explanation",
       short_input,
       {"-e", "in.txt", "report.txt"},
       {.input = "/dev/null", .output = "/dev/full", .append_output = false},
       "fdpreserve: write error: No space left on device\n",
       short_input + "\n"},
      {"explanation longer than any buffer",
       long_input,
       {"-e", "in.txt", "report.txt"},
       {.input = "/dev/null", .output = "/dev/full", .append_output = false},
       "fdpreserve: write error: No space left on device\n",
       long_input + "\n"},
      {"report on a full standard output",
       short_input,
       {"in.txt", "-"},
       {.input = "/dev/null", .output = "/dev/full", .append_output = false},
       "fdpreserve: cannot write standard output: No space left on device\n",
       ""},
      {"input from a directory",
       short_input,
       {"-", "report.txt"},
       {.input = ".", .output = {}, .append_output = false},
       "fdpreserve: cannot read standard input: Is a directory\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), c.input);
    fs::remove(path("report.txt"));
    const ProcessResult result = run(c.arguments, c.redirects);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(read_file(path("report.txt")), c.report);
  }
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
  // Warnings about the lines before come first.
  EXPECT_EQ(result.err,
            with_line_ends("fdpreserve: in.txt:3: warning: no sub-scheme holds 'B'\n"
                           "fdpreserve: in.txt:4: dependency line has no \"->\": A=>B\n"));
  EXPECT_EQ(read_file(path("report.txt")), with_line_ends("A\n\nA->B\nA=>B\n"));
}

// Input that is probably a mistake, and what the tool says about it. Each
// case also runs with -q, which must print nothing and leave the report and
// the exit status as they are.
TEST_F(EndToEnd, WarnsAboutProbableMistakesWithoutChangingTheReport) {
  struct Case {
    const char* what;
    std::string input;
    std::string warnings;  // each line after "fdpreserve: in.txt"
    int exit_status = 0;
  };
  std::string many_spaces = "A,B\n";
  for (int i = 0; i < 25; ++i) many_spaces += "A,B \n";
  std::string many_warnings;
  for (int line = 2; line <= 21; ++line) {
    many_warnings += ':';
    many_warnings += std::to_string(line);
    many_warnings +=
        ": warning: name 'B ' ends with a space, which is part of the name; did you mean 'B'?\n";
  }
  many_warnings += ": warning: 6 more warnings not shown\n";
  const Case cases[] = {
      {"no empty line, dependencies among the sub-schemes", "A,B\nB,C\nA->B\nB->C\n",
       ":3: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":4: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":3: warning: no dependency was read: the input has no empty line, so every line was read "
       "as a sub-scheme; the empty line between the sub-schemes and the dependencies is probably "
       "missing before this line\n"},
      {"no empty line", "A,B\nB,C\n",
       ": warning: no dependency was read: the input has no empty line, so all its lines were "
       "read as sub-schemes\n"},
      {"nothing after the empty line", "A,B\n\n",
       ":2: warning: no dependency was read: no line follows the empty line that ends the "
       "sub-schemes\n"},
      {"empty input", "",
       ": warning: the input is empty: no sub-scheme and no dependency was read\n"},
      {"the empty line holds a space", "A,B\n \nA->B\n",
       ":2: warning: line holds only spaces or tabs; it is not empty, so it is read as a "
       "sub-scheme and does not end the sub-schemes\n"
       ":3: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":3: warning: no dependency was read: the input has no empty line, so every line was read "
       "as a sub-scheme; the empty line between the sub-schemes and the dependencies is probably "
       "missing before this line\n"},
      {"spaces after commas and around the arrow", "A, B\n\nA -> B\n",
       ":1: warning: name ' B' begins with a space, which is part of the name; did you mean "
       "'B'?\n"
       ":3: warning: name 'A ' ends with a space, which is part of the name; did you mean 'A'?\n"
       ":3: warning: no sub-scheme holds 'A '; did you mean 'A'?\n"},
      {"trailing tab", "A,B\t\n\nA->B\n",
       ":1: warning: name 'B\\x09' ends with a tab, which is part of the name; did you mean "
       "'B'?\n"
       ":3: warning: no sub-scheme holds 'B'; a sub-scheme holds 'B\\x09', whose spaces and tabs "
       "are part of the name: write 'B' there instead\n"},
      {"names run together", "A,B,C\n\nAB->C\n",
       ":3: warning: no sub-scheme holds 'AB'; did you mean 'A,B'? names are separated by "
       "commas\n"},
      {"textbook notation", "R1(A,B)\n\nA->B\n",
       ":3: warning: no sub-scheme holds 'A' (nor 1 other name of this line); a sub-scheme holds "
       "'R1(A', whose brackets are part of the name: write 'A' there instead\n"},
      {"braces in a dependency", "A,B\n\n{A}->B\n",
       ":3: warning: no sub-scheme holds '{A}'; did you mean 'A'?\n"},
      {"an empty name", "A,B\n\nA,,B->A\n",
       ":3: warning: no sub-scheme holds ''; did you mean 'A,B'? two commas in a row or a comma "
       "at the start of a list give the empty name\n"},
      {"an empty line among the dependencies", "A,B\n\nA->B\n\nB->A\nA->A\n",
       ":5: warning: 2 lines after the empty line at line 4 were not read: the dependencies end "
       "at their first empty line\n"},
      {"only empty lines after the dependencies", "A,B\n\nA->B\n\n\n\n", ""},
      {"two empty lines after the sub-schemes", "A,B\n\n\nA->B\n",
       ":3: warning: no dependency was read: the dependencies end at their first empty line, and "
       "this line right after the sub-schemes is empty too\n"
       ":4: warning: 1 line after the empty line at line 3 was not read: the dependencies end at "
       "their first empty line\n"},
      {"UTF-8 byte-order mark",
       "\xEF\xBB\xBF"
       "A,B\n\nA->B\n",
       ":1: warning: the input begins with a UTF-8 byte-order mark, which is not read as part of "
       "the first name; the report echoes it as it is\n" +
           kUtf8InputWarning},
      {"UTF-16 with a byte-order mark",
       std::string("\xFF\xFE"
                   "A\0,\0B\0\n\0",
                   10),
       ":1: warning: the input begins with a UTF-16 byte-order mark: the file is probably UTF-16 "
       "text, which is not read as such; save it as UTF-8 or in the ANSI code page instead\n"
       ": warning: no dependency was read: the input has no empty line, so all its lines were "
       "read as sub-schemes\n"},
      {"UTF-16 without a byte-order mark", std::string("A\0,\0B\0\n\0\n\0", 10),
       ":1: warning: line holds NUL bytes: the file is probably UTF-16 text, which is not read "
       "as such; save it as UTF-8 or in the ANSI code page instead\n"
       ": warning: no dependency was read: the input has no empty line, so all its lines were "
       "read as sub-schemes\n"},
      {"warnings stop at twenty, then a count", many_spaces, many_warnings},
      {"a refused line after a warning", "A\n\nA->B\nA=>B\n",
       ":3: warning: no sub-scheme holds 'B'\n", 1},
      // Lines of 64 bytes and more are looked at in wide steps, shorter ones
      // byte by byte.
      {"a long line with an arrow and a tab",
       "long-name-number-one,long-name-number-two,long-name-number-three,C->D\t\n\n"
       "long-name-number-one->long-name-number-three\n",
       ":1: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":1: warning: name 'C->D\\x09' ends with a tab, which is part of the name; did you mean "
       "'C->D'?\n"},
      {"a long line with a NUL byte", "A,B\n" + std::string(70, 'x') + std::string(1, '\0') + "\n",
       ":2: warning: line holds NUL bytes: the file is probably UTF-16 text, which is not read "
       "as such; save it as UTF-8 or in the ANSI code page instead\n"
       ": warning: no dependency was read: the input has no empty line, so all its lines were "
       "read as sub-schemes\n"},
      {"a '-' and a '>' apart are no arrow", "a-b,c>d\n\na-b->c>d\n", ""},
      // An arrow as the line's first bytes, on a short and a long line: the
      // warning, and the hint that names that line.
      {"a sub-scheme line that starts with the arrow", "A,B\n->B\n",
       ":2: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":2: warning: no dependency was read: the input has no empty line, so every line was read "
       "as a sub-scheme; the empty line between the sub-schemes and the dependencies is probably "
       "missing before this line\n"},
      {"a long sub-scheme line that starts with the arrow",
       "A,B\n->long-name-number-one,long-name-number-two,long-name-number-three\n",
       ":2: warning: sub-scheme line holds \"->\"; dependencies belong after the empty line that "
       "ends the sub-schemes\n"
       ":2: warning: no dependency was read: the input has no empty line, so every line was read "
       "as a sub-scheme; the empty line between the sub-schemes and the dependencies is probably "
       "missing before this line\n"},
      {"a byte-order mark inside a later line",
       "A\nB,\xEF\xBB\xBF"
       "C\n\nC->A\n",
       ":2: warning: name '\\xef\\xbb\\xbfC' begins with the Unicode space U+FEFF, which is part "
       "of the name; did you mean 'C'?\n"
       ":4: warning: no sub-scheme holds 'C'; a sub-scheme holds '\\xef\\xbb\\xbfC', whose spaces "
       "and tabs are part of the name: write 'C' there instead\n" +
           kUtf8InputWarning},
      // Names in UTF-8 under the ISO 8859-2 verdict; names in ISO 8859-2
      // suit it.
      {"UTF-8 names", "N\xC3\xA9v,C\xC3\xADm\n\nN\xC3\xA9v->C\xC3\xADm\n", kUtf8InputWarning},
      {"ISO 8859-2 names", "N\xE9v,C\xEDm\n\nN\xE9v->C\xEDm\n", ""},
      {"a sound input", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path("in.txt"), c.input);
    const ProcessResult quiet = run({"-q", "in.txt", "quiet.txt"});
    const ProcessResult warned = run({"in.txt", "warned.txt"});
    std::string expected;
    for (std::size_t begin = 0; begin < c.warnings.size();) {
      const std::size_t end = c.warnings.find('\n', begin) + 1;
      expected += "fdpreserve: in.txt" + c.warnings.substr(begin, end - begin);
      begin = end;
    }
    const std::string warnings = warned.err.substr(0, with_line_ends(expected).size());
    EXPECT_EQ(warnings, with_line_ends(expected)) << warned.err;
    EXPECT_EQ(warned.exit_status, c.exit_status);
    EXPECT_EQ(quiet.exit_status, c.exit_status);
    // With -q only the error of a failed run remains, and it is the same.
    EXPECT_EQ(quiet.err, warned.err.substr(warnings.size()));
    if (c.exit_status == 0) {
      EXPECT_EQ(quiet.err, "");
    }
    EXPECT_EQ(read_file(path("warned.txt")), read_file(path("quiet.txt")));
  }
}

// Each NAME.explanation in tests/data/explain is what --explain prints for
// NAME.input there, or for examples/NAME.txt when there is no such input.
TEST_F(EndToEnd, ExplanationsMatchTheFixtures) {
  int fixtures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDPRESERVE_EXPLAIN_DATA_DIR)) {
    if (entry.path().extension() != ".explanation") continue;
    ++fixtures;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    fs::path input = fs::path(entry.path()).replace_extension(".input");
    if (!fs::exists(input)) input = fs::path(FDPRESERVE_EXAMPLES_DIR) / (name + ".txt");
    fs::copy_file(input, path("in.txt"), fs::copy_options::overwrite_existing);
    const ProcessResult explained = run({"-q", "--explain", "in.txt", "explained.txt"});
    const ProcessResult plain = run({"-q", "in.txt", "plain.txt"});
    EXPECT_EQ(explained.exit_status, 0);
    EXPECT_EQ(explained.err, "");
    const std::string expected = with_line_ends(read_file(entry.path()));
    EXPECT_EQ(explained.out, expected)
        << "explanation " << shown(explained.out) << "\nexpected " << shown(expected);
    EXPECT_EQ(read_file(path("explained.txt")), read_file(path("plain.txt")));
  }
  EXPECT_GE(fixtures, 3) << "fixtures missing from " << FDPRESERVE_EXPLAIN_DATA_DIR;
}

// A sub-scheme given again, in the same or another spelling, is cited by
// the line that first gave it.
TEST_F(EndToEnd, ExplanationCitesTheFirstLineOfARepeatedSubScheme) {
  write_file(path("in.txt"), "X,Y\nB,C\nA,B\nC,B\nA,B\n\nC->B\nB->A\nC->A\n");
  const ProcessResult result = run({"-e", "in.txt", "report.txt"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            with_line_ends("line 7: C->B: preserved: one sub-scheme holds it: B,C (line 2)\n"
                           "line 8: B->A: preserved: one sub-scheme holds it: A,B (line 3)\n"
                           "line 9: C->A: preserved in 2 steps:\n"
                           "  B,C (line 2): from C adds B using line 7\n"
                           "  A,B (line 3): from B adds A using line 8\n"
                           "verdict: f\xC3\xBCgg\xC5\x91s\xC3\xA9g\xC5\x91rz\xC5\x91 "
                           "(dependency-preserving)\n"));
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
