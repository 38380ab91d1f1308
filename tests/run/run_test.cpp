#include "run/run.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "engine/preservation.h"
#include "format/attribute_list.h"
#include "io/byte_io.h"
#include "report/report_text.h"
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

// Writes down what an observer is told, one word a call.
class RecordingObserver final : public RunObserver {
 public:
  void scheme_line(std::size_t number, std::string_view, const AttributeSet&) override {
    log_ += 'S' + std::to_string(number) + ' ';
  }
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency&) override {
    log_ += 'D' + std::to_string(number) + ':' + std::to_string(arrow) + ':';
    log_.append(line);
    log_ += ' ';
  }
  void verdict(Verdict verdict, const Decomposition&, const DependencyTable&) override {
    log_ += verdict == Verdict::preserved ? "V+ " : "V- ";
  }
  const std::string& log() const { return log_; }

 private:
  std::string log_;
};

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

TEST_P(RunTest, TheResultRecordsEveryLineAndTheObserverSeesEachParsedOne) {
  struct Case {
    std::string input;
    std::string records;
    std::string observed;
  };
  const Case cases[] = {
      {"", "", "V+ "},
      {"A\nB", "S1 S2 ", "S1 S2 V+ "},
      {"A\n\n", "S1 s2 ", "S1 V+ "},
      {"A\r\n\r\nA->A\r\n", "S1 s2 D3 ", "S1 D3:1:A->A V+ "},
      {"A\n\nA->B->C\n\nx\n\r\n", "S1 s2 D3 s4 U5 U6 ", "S1 D3:1:A->B->C V- "},
      {"A\n\nA->A\n\n\n\r\n", "S1 s2 D3 s4 U5 U6 ", "S1 D3:1:A->A V+ "},
      {"A\n\nA->A\n\n\x1A"
       "x\n",
       "S1 s2 D3 s4 ", "S1 D3:1:A->A V+ "},
      {"\n\nA->A\n", "s1 s2 U3 ", "V+ "},
      // A refused line stops the run before it is recorded or shown.
      {"A\n\nA=>B\n", "S1 s2 ", "S1 "},
      // Repeats point at the first line of their entry, whatever the order
      // of the names or a final comma.
      {"A,B\nB\nB,A,B\n\nA->B\nB->A\nA->B,\n,->\n,->\n", "S1 S2 S3=1 s4 D5 D6 D7=5 D8 D9=8 ",
       "S1 S2 S3 D5:1:A->B D6:1:B->A D7:1:A->B, D8:1:,-> D9:1:,-> V+ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    MemorySource source(c.input);
    StringSink sink;
    StringSink plain_sink;
    MemorySource plain_source(c.input);
    RecordingObserver observer;
    const RunResult result = run_report(
        source, sink, {"in.txt", "out.txt"},
        RunOptions{.line_end = LineEnd::lf, .threads = GetParam(), .lines = true}, &observer);
    run_report(plain_source, plain_sink, {"in.txt", "out.txt"},
               RunOptions{.line_end = LineEnd::lf, .threads = GetParam()});
    EXPECT_EQ(records_of(result.lines), c.records);
    EXPECT_EQ(observer.log(), c.observed);
    EXPECT_EQ(sink.bytes(), plain_sink.bytes());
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

// An observer that settles the verdict itself, or does not.
class DecidingObserver final : public RunObserver {
 public:
  explicit DecidingObserver(std::optional<Verdict> decision) : decision_(decision) {}
  bool wants_containers() const override { return true; }
  std::optional<Verdict> decide(Decomposition& decomposition, DependencyTable& table) override {
    schemes_ = decomposition.size();
    dependencies_ = table.size();
    return decision_;
  }
  std::size_t schemes_ = 0;
  std::size_t dependencies_ = 0;

 private:
  std::optional<Verdict> decision_;
};

int tests_run = 0;
bool counted_test(const Decomposition& decomposition, const DependencyTable& table) {
  ++tests_run;
  return preserves_dependencies(decomposition, table);
}

// The observer's verdict is the run's, and the test does not run then; the
// observer sees the complete containers. The decided verdict here is the
// wrong one, so that the test's verdict cannot pass for it.
TEST_P(RunTest, AnObserversVerdictReplacesTheTest) {
  const std::string input = "A,B\nB,C\nA,B\n\nA->C\n";  // not preserved
  struct Case {
    std::optional<Verdict> decision;
    std::string verdict_line;
    int tests;
  };
  const Case cases[] = {
      {std::nullopt, kNotPreserved, 1},
      {Verdict::preserved, kPreserved, 0},
  };
  for (const Case& c : cases) {
    DecidingObserver observer(c.decision);
    MemorySource source(input);
    StringSink sink;
    tests_run = 0;
    const RunResult result = run_report(source, sink, {"in.txt", "out.txt"},
                                        RunOptions{.line_end = LineEnd::lf,
                                                   .threads = GetParam(),
                                                   .containers = true,
                                                   .test = counted_test},
                                        &observer);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(sink.bytes(), "A,B\nB,C\nA,B\n\nA->C\n\n" + c.verdict_line + "\n");
    EXPECT_EQ(tests_run, c.tests);
    EXPECT_EQ(observer.schemes_, 2u);
    EXPECT_EQ(observer.dependencies_, 1u);
  }
}

// Inputs that cross every batch limit of the intake thread: lines around
// kBatchLines, texts around kBatchBytes, and more lines of at least
// kBatchBytes in a row than batches can be in flight. Both ways of running
// give the same report, verdict and observer calls.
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
      RecordingObserver observer;
      RunResult result =
          run_report(source, sink, {"in.txt", "out.txt"},
                     RunOptions{.line_end = LineEnd::lf, .threads = threads}, &observer);
      outcomes[i] = {std::move(result), sink.bytes()};
      logs[i] = observer.log();
    }
    ASSERT_TRUE(outcomes[0].result.ok());
    EXPECT_EQ(outcomes[1].result.verdict, outcomes[0].result.verdict);
    EXPECT_TRUE(outcomes[1].report == outcomes[0].report);
    EXPECT_TRUE(logs[1] == logs[0]);
    const bool lost = std::string_view(c.what).starts_with("a lost");
    EXPECT_EQ(outcomes[0].result.verdict, lost ? Verdict::not_preserved : Verdict::preserved);
  }
}

// Stands in for the one failure the intake can have: memory running out
// while a line is taken in.
class FailingObserver final : public RunObserver {
 public:
  explicit FailingObserver(std::size_t failing_line) : failing_line_(failing_line) {}
  void dependency_line(std::size_t number, std::string_view, std::size_t,
                       const Dependency&) override {
    if (number == failing_line_) throw std::bad_alloc();
  }

 private:
  std::size_t failing_line_;
};

TEST_P(RunTest, RunningOutOfMemoryWhileALineIsTakenInEndsTheRunWithoutAVerdict) {
  std::string input = "A,B\n\n";
  for (int i = 0; i < 5000; ++i) input += "A->B\n";
  for (std::size_t failing_line : {3, 1500, 5002}) {
    SCOPED_TRACE(failing_line);
    MemorySource source(input);
    StringSink sink;
    FailingObserver observer(failing_line);
    const RunResult result =
        run_report(source, sink, {"in.txt", "out.txt"},
                   RunOptions{.line_end = LineEnd::lf, .threads = GetParam()}, &observer);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.kind, ErrorKind::out_of_memory);
    EXPECT_EQ(result.error, "out of memory");
    // The report holds the lines up to the failing one at least, and, with a
    // second thread, perhaps some after it; never the verdict.
    const std::string report = sink.bytes();
    EXPECT_TRUE(report.starts_with(input.substr(0, 5 + 5 * (failing_line - 2))));
    EXPECT_TRUE((input + "\n").starts_with(report));
    if (GetParam() == RunThreads::one) {
      EXPECT_EQ(report.size(), 5 + 5 * (failing_line - 2));
    }
  }
}

}  // namespace
}  // namespace fdpreserve
