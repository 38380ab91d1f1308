#include "run/run.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/preservation.h"
#include "format/attribute_list.h"
#include "io/byte_io.h"
#include "report/explanation_text.h"
#include "report/report_text.h"
#include "report/warning_text.h"
#include "run/written_orders.h"
#include "support/run_seed.h"
#include "testing/memory_io.h"

namespace fdpreserve {
namespace {

using testing_support::MemorySource;
using testing_support::StringSink;

const std::string kPreserved = std::string(kVerdictWord);
const std::string kNotPreserved = std::string(kNegationPrefix) + std::string(kVerdictWord);

struct Outcome {
  RunResult result;
  std::string report;
};

Outcome run_in_memory(std::string_view input, LineEnd line_end = LineEnd::lf,
                      RunThreads threads = RunThreads::one) {
  MemorySource source(input);
  StringSink sink;
  RunResult result = run_report(source, sink, {"in.txt", "out.txt"},
                                RunOptions{.line_end = line_end, .threads = threads});
  return {std::move(result), sink.bytes()};
}

// Every run case with the lines parsed on the reading thread and on a
// second one.
class RunTest : public testing::TestWithParam<RunThreads> {
 protected:
  static Outcome run(std::string_view input, LineEnd line_end = LineEnd::lf) {
    return run_in_memory(input, line_end, GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Threads, RunTest, testing::Values(RunThreads::one, RunThreads::two),
                         [](const testing::TestParamInfo<RunThreads>& info) {
                           return info.param == RunThreads::one ? "OneThread" : "TwoThreads";
                         });

TEST_P(RunTest, EchoesBothSectionsAndEndsWithTheVerdict) {
  struct Case {
    const char* what;
    std::string input;
    std::string report;
  };
  const Case cases[] = {
      {"preserved", "A,B\nB,C\n\nA->B\nB->C\nC->A\n",
       "A,B\nB,C\n\nA->B\nB->C\nC->A\n\n" + kPreserved + "\n"},
      {"not preserved", "A,C\nB,C\n\nA,B->C\nC->B\n",
       "A,C\nB,C\n\nA,B->C\nC->B\n\n" + kNotPreserved + "\n"},
      {"empty input", "", "\n\n" + kPreserved + "\n"},
      {"no empty line: all decomposition", "A\nB", "A\nB\n\n\n" + kPreserved + "\n"},
      {"starts with an empty line", "\nA->B\n", "\nA->B\n\n" + kNotPreserved + "\n"},
      {"lines after the second empty line are not read", "A\n\n\nA->B\nno arrow\n",
       "A\n\n\n" + kPreserved + "\n"},
      {"a line of one space is a line", " \n\n", " \n\n\n" + kPreserved + "\n"},
      {"repeated lines are echoed", "a,b\nb,a\n\nA->B\nA->B\n",
       "a,b\nb,a\n\nA->B\nA->B\n\n" + kNotPreserved + "\n"},
      {"cut at the first arrow", "A,B->C\n\nA->B->C\n",
       "A,B->C\n\nA->B->C\n\n" + kPreserved + "\n"},
      {"empty sides", "\n->\nA->\n", "\n->\nA->\n\n" + kPreserved + "\n"},
      {"CR LF input", "A,B\r\n\r\nA->B\r\n\r\nC->D\r\n", "A,B\n\nA->B\n\n" + kPreserved + "\n"},
      {"lone CR is part of the name", "A\r,B\n\nA\r->B\n",
       "A\r,B\n\nA\r->B\n\n" + kPreserved + "\n"},
      {"0x1A ends the input", "A\n\nA->B\x1A\nC->D\n", "A\n\nA->B\n\n" + kNotPreserved + "\n"},
      {"high bytes pass unchanged", "\xF5,\x80\n\n\xF5->\x80\n",
       "\xF5,\x80\n\n\xF5->\x80\n\n" + kPreserved + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = run(c.input);
    EXPECT_TRUE(outcome.result.ok()) << outcome.result.error;
    EXPECT_EQ(outcome.result.kind, ErrorKind::none);
    EXPECT_EQ(outcome.report, c.report);
  }
}

TEST_P(RunTest, CrLfLineEndsEveryReportLine) {
  const Outcome outcome = run("A,B\n\nA->B\n", LineEnd::crlf);
  EXPECT_EQ(outcome.report, "A,B\r\n\r\nA->B\r\n\r\n" + kPreserved + "\r\n");
}

TEST_P(RunTest, VerdictBytesAreIso8859Two) {
  EXPECT_EQ(kPreserved, "\x66\xFC\x67\x67\xF5\x73\xE9\x67\xF5\x72\x7A\xF5");
  EXPECT_EQ(run("").result.verdict, Verdict::preserved);
  EXPECT_EQ(run("\nA->B").result.verdict, Verdict::not_preserved);
}

TEST_P(RunTest, DependencyLineWithoutArrowIsEchoedThenRefused) {
  const Outcome outcome = run("A\n\nA->B\nA-B\r\nB->C\n");
  EXPECT_FALSE(outcome.result.ok());
  EXPECT_EQ(outcome.result.kind, ErrorKind::dependency_line);
  EXPECT_EQ(outcome.result.error, "in.txt:4: dependency line has no \"->\": A-B");
  EXPECT_EQ(outcome.report, "A\n\nA->B\nA-B\n");
}

// Control bytes, DEL and the backslash are escaped; `~` and high bytes pass;
// the limit of 200 bytes counts the line's own bytes, before escaping.
TEST_P(RunTest, RefusedLineIsQuotedOnOneShortLine) {
  const std::string x199(199, 'x');
  const std::string x200(200, 'x');
  struct Case {
    std::string line;
    std::string quoted;
  };
  const Case cases[] = {
      {std::string("a\0b", 3), "a\\x00b"},
      {"A\tB\rC", "A\\x09B\\x0dC"},
      {"\x1f \x20", "\\x1f  "},
      {"~", "~"},
      {"\x7f", "\\x7f"},
      {"a\\b", "a\\\\b"},
      {"\x80\xF5\xFF", "\x80\xF5\xFF"},
      {x200, x200},
      {x200 + "y", x200 + "... (201 bytes)"},
      {x199 + "\x01", x199 + "\\x01"},
      {x200 + "\x01", x200 + "... (201 bytes)"},
      {x199 + "\x01" + "y", x199 + "\\x01... (201 bytes)"},
      {std::string(1'000'000, 'x'), x200 + "... (1000000 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line.substr(0, 210)));
    const Outcome outcome = run("\n" + c.line + "\n");
    EXPECT_EQ(outcome.result.kind, ErrorKind::dependency_line);
    EXPECT_EQ(outcome.result.error, "in.txt:2: dependency line has no \"->\": " + c.quoted);
  }
}

// The result's lines, one word a line: S, s, D or U (sub-scheme, separator,
// dependency, ignored) and the number, "=n" for a repeat of line n.
std::string records_of(const InputLines& lines) {
  static constexpr char kTags[] = {'S', 's', 'D', 'U'};
  std::string log;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const LineRecord& record = lines[number];
    log += kTags[static_cast<int>(record.kind)];
    log += std::to_string(number);
    if (record.first_line != 0 && record.first_line != number)
      log += '=' + std::to_string(record.first_line);
    log += ' ';
  }
  return log;
}

TEST_P(RunTest, TheResultRecordsEveryLine) {
  struct Case {
    std::string input;
    std::string records;
  };
  const Case cases[] = {
      {"", ""},
      {"A\nB", "S1 S2 "},
      {"A\n\n", "S1 s2 "},
      {"A\r\n\r\nA->A\r\n", "S1 s2 D3 "},
      {"A\n\nA->B->C\n\nx\n\r\n", "S1 s2 D3 s4 U5 U6 "},
      {"A\n\nA->A\n\n\n\r\n", "S1 s2 D3 s4 U5 U6 "},
      {"A\n\nA->A\n\n\x1A"
       "x\n",
       "S1 s2 D3 s4 "},
      {"\n\nA->A\n", "s1 s2 U3 "},
      // A refused line stops the run before it is recorded.
      {"A\n\nA=>B\n", "S1 s2 "},
      // Repeats point at the first line of their entry, whatever the order
      // of the names or a final comma.
      {"A,B\nB\nB,A,B\n\nA->B\nB->A\nA->B,\n,->\n,->\n", "S1 S2 S3=1 s4 D5 D6 D7=5 D8 D9=8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    MemorySource source(c.input);
    StringSink sink;
    StringSink plain_sink;
    MemorySource plain_source(c.input);
    const RunResult result =
        run_report(source, sink, {"in.txt", "out.txt"},
                   RunOptions{.line_end = LineEnd::lf, .threads = GetParam(), .lines = true});
    run_report(plain_source, plain_sink, {"in.txt", "out.txt"},
               RunOptions{.line_end = LineEnd::lf, .threads = GetParam()});
    EXPECT_EQ(records_of(result.lines), c.records);
    EXPECT_EQ(sink.bytes(), plain_sink.bytes());
    // With the accounts, the lines keep no text: a repeat is told by its
    // entry, found the same.
    MemorySource accounts_source(c.input);
    StringSink accounts_sink;
    const RunResult accounts_result =
        run_report(accounts_source, accounts_sink, {"in.txt", "out.txt"},
                   RunOptions{.line_end = LineEnd::lf, .threads = GetParam(), .accounts = true});
    EXPECT_EQ(records_of(accounts_result.lines), c.records);
    EXPECT_FALSE(accounts_result.lines.has_text());
    if (result.ok()) {
      EXPECT_EQ(report_text(result.lines, *result.verdict, LineEnd::lf), sink.bytes());
    }
  }
}

// Each line's text as written, and the entries numbered in the order first
// seen: the sub-schemes {A,B} and {B}, the dependencies A->B and B->A.
TEST(RunResult, LinesKeepTheirTextAndTheirEntries) {
  MemorySource source("B,A,B,\nB\nA,B\n\nA->B\nB->A\nA->B\n\nx\n");
  StringSink sink;
  const RunResult result =
      run_report(source, sink, {"in.txt", "out.txt"}, RunOptions{.lines = true});
  const InputLines& lines = result.lines;
  ASSERT_EQ(lines.size(), 9u);
  const std::vector<std::string_view> texts = {"B,A,B,", "B",    "A,B", "", "A->B",
                                               "B->A",   "A->B", "",    ""};
  const std::vector<std::size_t> entries = {0, 1, 0, kNoEntry, 0, 1, 0, kNoEntry, kNoEntry};
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    SCOPED_TRACE(number);
    EXPECT_EQ(lines.text(number), texts[number - 1]);
    EXPECT_EQ(lines[number].entry, entries[number - 1]);
  }
  EXPECT_EQ(lines.scheme_entries(), 2u);
  EXPECT_EQ(lines.dependency_entries(), 2u);
  EXPECT_EQ(written_names(lines.text(1)), (std::vector<std::string_view>{"B", "A", "B"}));
}

// The warnings are records, and only as many as asked for are kept whole;
// the rest are counted. A run that is not asked for them checks nothing.
TEST_P(RunTest, WarningsAreRecordsKeptUpToTheAskedNumber) {
  const std::string input = "A, B\n\nA->C\nA->D\n\nx\n";
  const auto warnings = [&](RunOptions options) {
    options.threads = GetParam();
    MemorySource source(input);
    StringSink sink;
    return run_report(source, sink, {"in.txt", "out.txt"}, options).warnings;
  };
  const InputWarnings all = warnings({.warnings = true});
  ASSERT_EQ(all.count(), 4u);
  ASSERT_EQ(all.records().size(), 4u);
  const InputWarning& blank = all.records()[0];
  EXPECT_EQ(blank.kind, WarningKind::blank_before_name);
  EXPECT_EQ(blank.line, 1u);
  EXPECT_EQ(blank.name, ShownBytes(" B"));
  EXPECT_EQ(blank.blank, ' ');
  EXPECT_EQ(blank.hint, WarningHint::meant_name);
  EXPECT_EQ(blank.hinted, ShownBytes("B"));
  const InputWarning& unknown = all.records()[1];
  EXPECT_EQ(unknown.kind, WarningKind::unknown_name);
  EXPECT_EQ(unknown.line, 3u);
  EXPECT_EQ(unknown.name, ShownBytes("C"));
  EXPECT_EQ(all.records()[3].kind, WarningKind::unread_lines);
  EXPECT_EQ(all.records()[3].line, 6u);
  EXPECT_EQ(all.records()[3].count, 1u);

  const InputWarnings two = warnings({.warnings = true, .warnings_kept = 2});
  EXPECT_EQ(two.count(), 4u);
  EXPECT_EQ(two.records(),
            std::vector<InputWarning>(all.records().begin(), all.records().begin() + 2));

  EXPECT_EQ(warnings({}).count(), 0u);
}

// A sink hears each warning kept while the run goes on, right after the
// echo of the line it is about when one thread takes the lines in; the
// result keeps the records all the same.
TEST(RunWarnings, TheSinkHearsEachKeptWarningAsItIsFound) {
  struct Heard final : WarningSink {
    const StringSink* report = nullptr;
    std::vector<InputWarning> warnings;
    std::vector<std::size_t> report_sizes;
    void warning(const InputWarning& warning) override {
      warnings.push_back(warning);
      report_sizes.push_back(report->bytes().size());
    }
  };
  const std::string input = "A, B\n\nA->C\nA->D\n\nx\n";
  for (const std::size_t kept : {InputWarnings::kAll, std::size_t{2}}) {
    SCOPED_TRACE(kept);
    MemorySource source(input);
    StringSink sink;
    Heard heard;
    heard.report = &sink;
    const RunResult result = run_report(source, sink, {"in.txt", "out.txt"},
                                        RunOptions{.line_end = LineEnd::lf,
                                                   .warnings = true,
                                                   .warnings_kept = kept,
                                                   .warning_sink = &heard});
    EXPECT_EQ(heard.warnings, result.warnings.records());
    EXPECT_EQ(result.warnings.count(), 4u);
    // Lines 1, 3 and 4, then the unread line 6, counted after the
    // dependencies' empty line and before the verdict is written.
    const std::vector<std::size_t> sizes = {5, 11, 16, input.size() - 2};
    EXPECT_EQ(heard.report_sizes,
              std::vector<std::size_t>(sizes.begin(), sizes.begin() + heard.warnings.size()));
  }
}

// The accounts' line numbers: the entries are numbered in order of first
// sight and the engine's positions in set order, so that the sub-scheme C,D
// (line 1) comes after A,B (line 2), and the dependency C->D (line 5)
// before D->A (line 4). Each account is of its line's own dependency,
// a repeat points at the first line, and the verdict is the accounts'.
TEST_P(RunTest, AccountsMapEveryLineToTheEnginesAccountOfItsEntry) {
  const std::string input = "C,D\nA,B\nD,C\n\nD->A\nC->D\nD->A\nA->B\n";  // D->A is lost
  MemorySource source(input);
  StringSink sink;
  const RunResult result =
      run_report(source, sink, {"in.txt", "out.txt"},
                 RunOptions{.line_end = LineEnd::lf, .threads = GetParam(), .accounts = true});
  ASSERT_TRUE(result.ok());
  ASSERT_TRUE(result.accounts.has_value());
  EXPECT_EQ(sink.bytes(), input + "\n" + kNotPreserved + "\n");
  const RunAccounts& accounts = *result.accounts;
  EXPECT_EQ(accounts.verdict(), Verdict::not_preserved);
  EXPECT_EQ(accounts.scheme_count(), 2u);
  EXPECT_EQ(accounts.scheme_line(0), 2u);
  EXPECT_EQ(accounts.scheme_line(1), 1u);
  EXPECT_EQ(result.lines[3].first_line, 1u);
  EXPECT_FALSE(result.lines.has_text());  // not asked for: the lines option was not set
  const analysis::Explanation& explanation = accounts.explanation();
  using Kind = analysis::Explanation::Kind;
  struct Line {
    std::size_t number;
    std::size_t first_line;
    const char* left;
    const char* right;
    Kind kind;
    std::size_t holding_line;  // for a held one
  };
  const Line lines[] = {
      {5, 5, "D", "A", Kind::lost, 0},
      {6, 6, "C", "D", Kind::held, 1},
      {7, 5, "D", "A", Kind::lost, 0},
      {8, 8, "A", "B", Kind::held, 2},
  };
  std::vector<std::string_view> names;
  for (const Line& line : lines) {
    SCOPED_TRACE(line.number);
    const LineRecord record = result.lines[line.number];
    EXPECT_EQ(record.first_line, line.first_line);
    const analysis::Id position = accounts.position(record.entry);
    EXPECT_EQ(accounts.dependency_line(position), line.first_line);
    explanation.names_in_order(explanation.left(position), names);
    EXPECT_EQ(names, std::vector<std::string_view>{line.left});
    explanation.names_in_order(explanation.right(position), names);
    EXPECT_EQ(names, std::vector<std::string_view>{line.right});
    const analysis::Explanation::Account& account = explanation.account(position);
    EXPECT_EQ(account.kind, line.kind);
    if (line.kind == Kind::held) {
      EXPECT_EQ(accounts.scheme_line(account.scheme()), line.holding_line);
    }
  }
  // Without the option, the run makes no accounts.
  MemorySource plain_source(input);
  StringSink plain_sink;
  EXPECT_FALSE(run_report(plain_source, plain_sink, {"in.txt", "out.txt"}).accounts.has_value());
}

// Inputs that cross every batch limit of the intake thread: lines around
// kBatchLines, texts around kBatchBytes, and more lines of at least
// kBatchBytes in a row than batches can be in flight. Both ways of running
// give the same report, verdict and line records.
TEST(RunThreads, BatchesOfTheIntakeThreadLoseNoLineAndKeepTheOrder) {
  constexpr std::size_t kLines = IntakeThread::kBatchLines;
  constexpr std::size_t kBytes = IntakeThread::kBatchBytes;
  const auto chain = [](std::size_t schemes, std::size_t dependencies, std::size_t width) {
    // Sub-scheme i holds n<i> and n<i+1>, and the dependencies n<i> -> n<i+1>
    // go round them: a sub-scheme missed would lose one.
    std::string text;
    for (std::size_t i = 0; i < schemes; ++i) {
      text += std::string(width, 'p') + ",n" + std::to_string(i) + ",n" + std::to_string(i + 1);
      text += '\n';
    }
    text += '\n';
    for (std::size_t i = 0; i < dependencies; ++i) {
      const std::size_t from = i % schemes;
      text += 'n';
      text += std::to_string(from);
      text += "->n";
      text += std::to_string(from + 1);
      text += '\n';
    }
    return text;
  };
  struct Case {
    const char* what;
    std::string input;
  };
  const Case cases[] = {
      {"one line short of a batch", chain(kLines - 2, 1, 0)},
      {"a batch of lines exactly", chain(kLines - 1, 1, 0)},
      {"one line over a batch", chain(kLines, 1, 0)},
      {"batches of lines in both sections", chain(2 * kLines + 1, 3 * kLines + 5, 0)},
      {"texts around the batch bytes", chain(300, 300, kBytes / 256 - 9)},
      {"a line one byte short of a long one", chain(3, 2, kBytes - 14)},
      {"lines of the long size", chain(3, 2, kBytes - 13)},
      {"more long lines than batches in flight",
       chain(3 * IntakeThread::kBatchesInFlight, 2 * kLines, kBytes)},
      {"a lost dependency at the very end", chain(kLines, kLines, 0) + "q->n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string logs[2];
    Outcome outcomes[2];
    for (RunThreads threads : {RunThreads::one, RunThreads::two}) {
      const int i = threads == RunThreads::one ? 0 : 1;
      MemorySource source(c.input);
      StringSink sink;
      RunResult result =
          run_report(source, sink, {"in.txt", "out.txt"},
                     RunOptions{.line_end = LineEnd::lf, .threads = threads, .lines = true});
      logs[i] = records_of(result.lines);
      outcomes[i] = {std::move(result), sink.bytes()};
    }
    ASSERT_TRUE(outcomes[0].result.ok());
    EXPECT_EQ(outcomes[1].result.verdict, outcomes[0].result.verdict);
    EXPECT_TRUE(outcomes[1].report == outcomes[0].report);
    EXPECT_TRUE(logs[1] == logs[0]);
    const bool lost = std::string_view(c.what).starts_with("a lost");
    EXPECT_EQ(outcomes[0].result.verdict, lost ? Verdict::not_preserved : Verdict::preserved);
  }
}

// Every table of names under hashes narrowed so far that most keys share
// one: the name tables of the engine's input and of the explanation, the
// units, the lines' entries and the warnings' tables must tell keys apart
// by the keys themselves. A table that compared only hashes would merge
// names (W_i with V_j below, and P->Q would be derived), lines or units,
// and the report, the warnings, the line records or the explanation would
// differ from a run at full width.
class NarrowedHashes : public testing::TestWithParam<unsigned> {
 protected:
  void TearDown() override { analysis::narrow_table_hashes(64); }

  struct Outputs {
    std::string report;
    std::string plain_report;
    std::string warnings;
    std::string lines;
    std::string explanation;
  };
  static Outputs outputs(const std::string& input) {
    Outputs outputs;
    const auto run = [&](RunOptions options, std::string& report) {
      MemorySource source(input);
      StringSink sink;
      options.line_end = LineEnd::lf;
      RunResult result = run_report(source, sink, {"in.txt", "out.txt"}, options);
      report = sink.bytes();
      return result;
    };
    // The engine's input and its names for the warnings; the warnings' own
    // table beside the lines' entries and the explanation; and the lines'
    // entries alone.
    const RunResult plain = run({.warnings = true}, outputs.plain_report);
    const RunResult full = run({.warnings = true, .lines = true, .accounts = true}, outputs.report);
    std::string quiet_report;
    const RunResult lines = run({.lines = true}, quiet_report);
    EXPECT_EQ(quiet_report, outputs.plain_report);
    std::ostringstream warnings;
    write_warnings(warnings, plain.warnings, "in.txt");
    write_warnings(warnings, full.warnings, "in.txt");
    outputs.warnings = warnings.str();
    outputs.lines = records_of(full.lines) + '\n' + records_of(lines.lines);
    std::ostringstream explanation;
    if (full.accounts) write_explanation(explanation, full);
    outputs.explanation = explanation.str();
    return outputs;
  }
};

INSTANTIATE_TEST_SUITE_P(Bits, NarrowedHashes, testing::Values(0u, 4u, 12u));

// Sub-schemes P,W0..Wn and V0..Vn,Q; the dependencies P->Wi, each Vi->Q, and
// P->Q, which is lost.
std::string merge_bait(std::size_t n) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "W" + std::to_string(i).
  const auto named = [](std::string& text, char letter, std::size_t i) {
    text += letter;
    text += std::to_string(i);
  };
  std::string text = "P";
  for (std::size_t i = 0; i < n; ++i) named(text += ',', 'W', i);
  text += '\n';
  for (std::size_t i = 0; i < n; ++i) named(text, 'V', i), text += ',';
  text += "Q\n\n";
  for (std::size_t i = 0; i < n; ++i) named(text += "P->", 'W', i), text += '\n';
  for (std::size_t i = 0; i < n; ++i) named(text, 'V', i), text += "->Q\n";
  return text + "P->Q\n";
}

// Sub-schemes Ai,Bi and the dependencies Ai->Bi, which are preserved; two
// units merged into one would give Ai->Bi,Bj, which is not.
std::string pairs(std::size_t n) {
  std::string schemes;
  std::string dependencies;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    ((((schemes += 'A') += number) += ",B") += number) += '\n';
    ((((dependencies += 'A') += number) += "->B") += number) += '\n';
  }
  return schemes + '\n' + dependencies;
}

// Random inputs over a few hundred names, with repeated lines in other
// orders, names with spaces and brackets, and names that no sub-scheme holds.
std::string random_input(std::mt19937& random) {
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const auto name = [&] {
    static const char* const kOdd[] = {"", " n1", "n2 ", "R(n3", "\xF5", "n4)"};
    std::string text;
    if (pick(12) == 0) return text += kOdd[pick(6)];
    text += 'n';
    return text += std::to_string(pick(300));
  };
  const auto list = [&](std::size_t most) {
    std::string text = name();
    for (std::size_t i = pick(most); i > 0; --i) (text += ',') += name();
    return text;
  };
  std::vector<std::string> lines;
  for (std::size_t i = 40 + pick(40); i > 0; --i) lines.push_back(list(12));
  for (std::size_t i = 10; i > 0; --i)
    lines.push_back(lines[pick(lines.size())]), lines.back() += ',';
  std::string text;
  for (const std::string& line : lines) (text += line) += '\n';
  text += '\n';
  std::vector<std::string> dependencies;
  for (std::size_t i = 60 + pick(60); i > 0; --i) {
    dependencies.push_back(list(2));
    (dependencies.back() += "->") += list(3);
  }
  for (std::size_t i = 15; i > 0; --i)
    dependencies.push_back(dependencies[pick(dependencies.size())]);
  for (const std::string& line : dependencies) (text += line) += '\n';
  return text;
}

TEST_P(NarrowedHashes, EveryOutputIsThatOfFullHashes) {
  std::mt19937 random(20);
  std::vector<std::string> inputs = {merge_bait(600), pairs(600)};
  for (int i = 0; i < 30; ++i) inputs.push_back(random_input(random));
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 60));
    analysis::narrow_table_hashes(64);
    const Outputs full = outputs(input);
    analysis::narrow_table_hashes(GetParam());
    const Outputs narrowed = outputs(input);
    EXPECT_TRUE(narrowed.report == full.report);
    EXPECT_TRUE(narrowed.plain_report == full.plain_report);
    EXPECT_EQ(narrowed.warnings, full.warnings);
    EXPECT_TRUE(narrowed.lines == full.lines);
    EXPECT_TRUE(narrowed.explanation == full.explanation);
  }
  EXPECT_TRUE(outputs(inputs[0]).report.ends_with(kNotPreserved + "\n"));
  EXPECT_TRUE(outputs(inputs[1]).report.ends_with("\n" + kPreserved + "\n"));
}

// How a line wrote its names, as places in the byte order of its set: a
// line in byte order costs nothing, repeats count once where first
// written, and a dependency's two sides are kept apart.
TEST(WrittenOrdersTest, KeepsEachLinesOrderOfNames) {
  using Order = std::vector<std::uint32_t>;
  const auto order = [](const WrittenOrders& orders, std::size_t line, int side) {
    const auto span = orders.order(line, side);
    return Order(span.begin(), span.end());
  };
  const struct {
    const char* first;
    std::optional<const char*> second;
    Order left;
    Order right;
  } cases[] = {
      {"A,B,C", std::nullopt, {}, {}},
      {"Street,City", std::nullopt, {1, 0}, {}},
      {"B,A,B", std::nullopt, {1, 0}, {}},
      {"A,A", std::nullopt, {0}, {}},
      {",A", std::nullopt, {}, {}},
      {"A,", std::nullopt, {}, {}},
      {"A8,A10,B", std::nullopt, {1, 0, 2}, {}},
      {"A,B", "C,B", {0, 1}, {1, 0}},
      {"B,A", "C", {1, 0}, {0}},
      {"", "B,A", {}, {1, 0}},
      {"A,B", "C", {}, {}},
  };
  WrittenOrders orders;
  std::size_t line = 0;
  for (const auto& row : cases) {
    line += 2;  // the lines between are not recorded, as a separator is not
    orders.add(line, row.first,
               row.second ? std::optional<std::string_view>(*row.second) : std::nullopt);
  }
  line = 0;
  for (const auto& row : cases) {
    line += 2;
    SCOPED_TRACE(row.first);
    EXPECT_EQ(order(orders, line, 0), row.left);
    if (row.second) {
      EXPECT_EQ(order(orders, line, 1), row.right);
    }
    EXPECT_TRUE(orders.order(line - 1, 0).empty());
  }
  EXPECT_TRUE(orders.order(line + 1, 0).empty());
}

// Past the orders that lines share, each line keeps its own, and a shared
// one is still found.
TEST(WrittenOrdersTest, KeepsOrdersBeyondTheSharedOnes) {
  WrittenOrders orders;
  const std::size_t lines = 600;
  const auto text = [](std::size_t i) {
    // Names that sort as i + 2 first, then the rest: a new order per line.
    std::string list = "N";
    list += std::to_string(1000 + i);
    for (std::size_t k = 0; k < i % 300 + 1; ++k) {
      list += ",A";
      list += std::to_string(1000 + k);
    }
    return list;
  };
  for (std::size_t i = 1; i <= lines; ++i) orders.add(i, text(i));
  for (std::size_t i = 1; i <= lines; ++i) {
    SCOPED_TRACE(i);
    const auto order = orders.order(i, 0);
    const std::size_t names = i % 300 + 2;
    ASSERT_EQ(order.size(), names);
    EXPECT_EQ(order[0], names - 1);  // "N..." sorts after every "A..."
    for (std::size_t k = 1; k < names; ++k) EXPECT_EQ(order[k], k - 1);
  }
}

}  // namespace
}  // namespace fdpreserve
