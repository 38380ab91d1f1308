/*
 * Runs run_report on in-memory input and compares the bytes of the report, the error kind and
 * message, and the verdict. Most tests go through run_in_memory, which gives each run its own
 * source and sink; the observer test calls run_report itself, because it also passes an observer.
 * Tests with a table of cases trace each one, so a failure shows its input.
 */
#include "driver/run.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/byte_io.h"
#include "support/memory_io.h"

namespace fdpreserve {
namespace {

using testing_support::MemorySource;
using testing_support::StringSink;

// Taken from the constant rather than spelled out, so the expected reports follow it;
// VerdictBytesAreIso8859Two pins the actual bytes.
const std::string kPreserved = std::string(kVerdictWord);
const std::string kNotPreserved = std::string(kNegationPrefix) + std::string(kVerdictWord);

struct Outcome {
  RunResult result;
  std::string report;
};

// The two names are labels; "in.txt" heads the error messages. The report is read from the sink
// after a refused run too, so tests can check what was written before the stop.
Outcome run_in_memory(std::string_view input, LineEnd line_end = LineEnd::lf) {
  MemorySource source(input);
  StringSink sink;
  RunResult result = run_report(source, sink, {"in.txt", "out.txt"}, line_end);
  return {std::move(result), sink.bytes()};
}

TEST(Run, EchoesBothSectionsAndEndsWithTheVerdict) {
  struct Case {
    const char* what;
    std::string input;
    std::string report;
  };
  // A missing section still gets its closing empty line, so "" gives two of them before the
  // verdict. In the first case C->A fits in no single scheme, yet it is preserved: C gives B
  // within B,C, and B gives A within A,B.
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
    const Outcome outcome = run_in_memory(c.input);
    EXPECT_TRUE(outcome.result.ok()) << outcome.result.error;
    EXPECT_EQ(outcome.result.kind, ErrorKind::none);
    EXPECT_EQ(outcome.report, c.report);
  }
}

TEST(Run, CrLfLineEndsEveryReportLine) {
  // The input has LF alone, so each CR in the report comes from the argument, also on the empty
  // lines.
  const Outcome outcome = run_in_memory("A,B\n\nA->B\n", LineEnd::crlf);
  EXPECT_EQ(outcome.report, "A,B\r\n\r\nA->B\r\n\r\n" + kPreserved + "\r\n");
}

TEST(Run, VerdictBytesAreIso8859Two) {
  EXPECT_EQ(kPreserved, "\x66\xFC\x67\x67\xF5\x73\xE9\x67\xF5\x72\x7A\xF5");
  EXPECT_EQ(run_in_memory("").result.verdict, Verdict::preserved);
  // With no scheme the dependency is lost, while the empty input above has none to lose.
  EXPECT_EQ(run_in_memory("\nA->B").result.verdict, Verdict::not_preserved);
}

TEST(Run, DependencyLineWithoutArrowIsEchoedThenRefused) {
  const Outcome outcome = run_in_memory("A\n\nA->B\nA-B\r\nB->C\n");
  EXPECT_FALSE(outcome.result.ok());
  EXPECT_EQ(outcome.result.kind, ErrorKind::dependency_line);
  EXPECT_EQ(outcome.result.error, "in.txt:4: dependency line has no \"->\": A-B");
  EXPECT_EQ(outcome.report, "A\n\nA->B\nA-B\n");
}

// Control bytes, DEL and the backslash are escaped; `~` and high bytes pass;
// the limit of 200 bytes counts the line's own bytes, before escaping.
TEST(Run, RefusedLineIsQuotedOnOneShortLine) {
  const std::string x199(199, 'x');
  const std::string x200(200, 'x');
  struct Case {
    std::string line;
    std::string quoted;
  };
  // x199 plus one control byte is 200 bytes, so it is quoted whole although its escape makes the
  // quote 203 characters long; one more byte brings the cut and the full length in parentheses.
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
    // The leading line end closes an empty scheme section, which makes the tested line a
    // dependency line with number 2.
    const Outcome outcome = run_in_memory("\n" + c.line + "\n");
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
  // The number is 0 when the end of the input, not an empty line, closes the section.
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

TEST(Run, ObserverSeesLineNumbersSectionEndsAndUnreadLines) {
  struct Case {
    std::string input;
    std::string log;
  };
  // The verdict comes before the unread lines, and what follows 0x1A is not reported as unread.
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
    run_report(source, sink, {"in.txt", "out.txt"}, LineEnd::lf, preserves_dependencies, &observer);
    run_report(plain_source, plain_sink, {"in.txt", "out.txt"}, LineEnd::lf);
    EXPECT_EQ(observer.log(), c.log);
    // Watching a run must not change its report, whether it is refused or not.
    EXPECT_EQ(sink.bytes(), plain_sink.bytes());
  }
}

}  // namespace
}  // namespace fdpreserve
