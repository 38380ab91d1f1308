#include "run/run.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "io/byte_io.h"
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
  RunResult result = run_report(source, sink, {"in.txt", "out.txt"}, line_end,
                                preserves_dependencies, nullptr, threads);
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
    note('S', number);
  }
  void schemes_end(std::size_t empty_line, const Decomposition&) override { note('s', empty_line); }
  void dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                       const Dependency&) override {
    note('D', number, arrow);
    log_.append(line);
    log_ += ' ';
  }
  void dependencies_end(std::size_t empty_line) override { note('d', empty_line); }
  void verdict(Verdict verdict, const Decomposition&, const DependencyTable&) override {
    log_ += verdict == Verdict::preserved ? "V+ " : "V- ";
  }
  bool wants_unread_lines() const override { return true; }
  void unread_lines(std::size_t first, std::size_t count, bool blank) override {
    note(blank ? 'u' : 'U', first, count);
  }
  const std::string& log() const { return log_; }

 private:
  // "S1 " for one number, "D3:1:" for two (the second one ends in a colon
  // where text follows).
  void note(char tag, std::size_t number) {
    log_ += tag;
    log_ += std::to_string(number);
    log_ += ' ';
  }
  void note(char tag, std::size_t first, std::size_t second) {
    log_ += tag;
    log_ += std::to_string(first);
    log_ += ':';
    log_ += std::to_string(second);
    log_ += tag == 'D' ? ':' : ' ';
  }

  std::string log_;
};

TEST_P(RunTest, ObserverSeesLineNumbersSectionEndsAndUnreadLines) {
  struct Case {
    std::string input;
    std::string log;
  };
  const Case cases[] = {
      {"", "s0 d0 V+ "},
      {"A\nB", "S1 S2 s0 d0 V+ "},
      {"A\n\n", "S1 s2 d0 V+ "},
      {"A\r\n\r\nA->A\r\n", "S1 s2 D3:1:A->A d0 V+ "},
      {"A\n\nA->B->C\n\nx\n\r\n", "S1 s2 D3:1:A->B->C d4 V- U5:2 "},
      {"A\n\nA->A\n\n\n\r\n", "S1 s2 D3:1:A->A d4 V+ u5:2 "},
      {"A\n\nA->A\n\n\x1A"
       "x\n",
       "S1 s2 D3:1:A->A d4 V+ "},
      {"\n\nA->A\n", "s1 d2 V+ U3:1 "},
      {"A\n\nA=>B\n", "S1 s2 "},  // a refused line stops the run before the observer sees it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    MemorySource source(c.input);
    StringSink sink;
    StringSink plain_sink;
    MemorySource plain_source(c.input);
    RecordingObserver observer;
    run_report(source, sink, {"in.txt", "out.txt"}, LineEnd::lf, preserves_dependencies, &observer,
               GetParam());
    run_report(plain_source, plain_sink, {"in.txt", "out.txt"}, LineEnd::lf, preserves_dependencies,
               nullptr, GetParam());
    EXPECT_EQ(observer.log(), c.log);
    EXPECT_EQ(sink.bytes(), plain_sink.bytes());
  }
}

// An observer that settles the verdict itself, and one that does not.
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

// The first verdict given is the run's, and the test does not run then; the
// observers see the complete containers. The decided verdicts here are the
// wrong ones, so that the test's verdict cannot pass for them.
TEST_P(RunTest, AnObserversVerdictReplacesTheTest) {
  const std::string input = "A,B\nB,C\nA,B\n\nA->C\n";  // not preserved
  struct Case {
    std::optional<Verdict> first;
    std::optional<Verdict> second;
    std::string verdict_line;
    int tests;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, kNotPreserved, 1},
      {std::nullopt, Verdict::preserved, kPreserved, 0},
      {Verdict::preserved, Verdict::not_preserved, kPreserved, 0},
  };
  for (const Case& c : cases) {
    DecidingObserver first(c.first);
    DecidingObserver second(c.second);
    RunObservers observers;
    observers.add(first);
    observers.add(second);
    MemorySource source(input);
    StringSink sink;
    tests_run = 0;
    const RunResult result = run_report(source, sink, {"in.txt", "out.txt"}, LineEnd::lf,
                                        counted_test, &observers, GetParam());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(sink.bytes(), "A,B\nB,C\nA,B\n\nA->C\n\n" + c.verdict_line + "\n");
    EXPECT_EQ(tests_run, c.tests);
    for (const DecidingObserver* observer : {&first, &second}) {
      EXPECT_EQ(observer->schemes_, 2u);
      EXPECT_EQ(observer->dependencies_, 1u);
    }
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
      RunResult result = run_report(source, sink, {"in.txt", "out.txt"}, LineEnd::lf,
                                    preserves_dependencies, &observer, threads);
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

TEST_P(RunTest, FailureWhileALineIsTakenInEndsTheRunWithoutAVerdict) {
  std::string input = "A,B\n\n";
  for (int i = 0; i < 5000; ++i) input += "A->B\n";
  for (std::size_t failing_line : {3, 1500, 5002}) {
    SCOPED_TRACE(failing_line);
    MemorySource source(input);
    StringSink sink;
    FailingObserver observer(failing_line);
    EXPECT_THROW(run_report(source, sink, {"in.txt", "out.txt"}, LineEnd::lf,
                            preserves_dependencies, &observer, GetParam()),
                 std::bad_alloc);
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
