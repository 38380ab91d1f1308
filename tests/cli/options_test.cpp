// The command line as parsed, and the rule that tells an input from a report
// for the swapped-operand guard. The process-level cases are in
// tests/e2e/e2e_test.cpp.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/swapped_operands.h"
#include "format/verdict.h"
#include "testing/memory_io.h"

namespace fdpreserve {
namespace {

// The options that are on, by their long names, for a readable comparison.
std::string flags(const CommandLine& command) {
  std::string on;
  const auto add = [&](bool flag, const char* name) {
    if (flag) on += on.empty() ? name : std::string(",") + name;
  };
  add(command.explain, "explain");
  add(command.json, "json");
  add(command.quiet, "quiet");
  add(command.status, "status");
  add(command.strict, "strict");
  add(command.force, "force");
  add(command.utf8_report, "utf8-report");
  return on;
}

TEST(ParseCommandLine, OptionOrders) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::filesystem::path> arguments;
    OptionOrder order;
    Action action;
    std::string flags = {};
    std::string input = {};
    std::string report = {};
    std::vector<std::string> ignored = {};
    std::string error = {};
  };
  constexpr OptionOrder gnu = OptionOrder::permute;
  constexpr OptionOrder posix = OptionOrder::posix;
  const Case cases[] = {
      // Permuted: options anywhere, operands in their order.
      {{"-e", "in", "out"}, gnu, Action::run, "explain", "in", "out"},
      {{"in", "-e", "out"}, gnu, Action::run, "explain", "in", "out"},
      {{"in", "out", "-e"}, gnu, Action::run, "explain", "in", "out"},
      {{"in", "out", "--status", "--strict", "-q"},
       gnu,
       Action::run,
       "quiet,status,strict",
       "in",
       "out"},
      {{"--json", "in", "out", "--force"}, gnu, Action::run, "json,force", "in", "out"},
      {{"in", "out", "x", "-q", "y"}, gnu, Action::run, "quiet", "in", "out", {"x", "y"}},
      {{"in", "out", "--help"}, gnu, Action::help},
      {{"in", "out", "--version", "--bogus"}, gnu, Action::version},
      // "--" ends the options; "-" is an operand.
      {{"in", "--", "-e"}, gnu, Action::run, "", "in", "-e"},
      {{"--", "-e", "-q"}, gnu, Action::run, "", "-e", "-q"},
      {{"-", "-q", "-"}, gnu, Action::run, "quiet", "-", "-"},
      {{"-q", "-", "out"}, gnu, Action::run, "quiet", "-", "out"},
      // POSIX: the first operand ends the options.
      {{"-e", "in", "out"}, posix, Action::run, "explain", "in", "out"},
      {{"in", "out", "-e"}, posix, Action::run, "", "in", "out", {"-e"}},
      {{"in", "-e", "out"}, posix, Action::run, "", "in", "-e", {"out"}},
      {{"in", "out", "--help"}, posix, Action::run, "", "in", "out", {"--help"}},
      // Prefixes, and what cannot go together.
      {{"--stat", "in", "out"}, gnu, Action::run, "status", "in", "out"},
      {{"in", "-", "--utf8"}, gnu, Action::run, "utf8-report", "in", "-"},
      {{"--st", "in", "out"},
       gnu,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "option '--st' is ambiguous"},
      {{"--force=yes", "in", "out"},
       gnu,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "option '--force' doesn't allow an argument"},
      {{"in", "out", "extra", "--strict"},
       gnu,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "extra operand 'extra'"},
      {{"in", "out", "--json", "-e"},
       gnu,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "--explain and --json both write to standard output; give one of them"},
      {{"in", "-", "--json"},
       gnu,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "--json writes to standard output, so the report cannot go there too"},
      {{"in"}, gnu, Action::usage_error, {}, {}, {}, {}, "missing REPORT operand after 'in'"},
      {{"-e", "--", "in"},
       posix,
       Action::usage_error,
       {},
       {},
       {},
       {},
       "missing REPORT operand after 'in'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) +
                 (c.order == posix ? " (POSIX)" : " (permuted)"));
    const CommandLine command = parse_command_line(c.arguments, c.order);
    EXPECT_EQ(command.action, c.action);
    if (c.action == Action::run) {
      EXPECT_EQ(flags(command), c.flags);
      EXPECT_EQ(command.input, c.input);
      EXPECT_EQ(command.report, c.report);
      EXPECT_EQ(command.ignored_operands, c.ignored);
    }
    if (c.action == Action::usage_error && !c.error.empty()) {
      EXPECT_EQ(command.error, c.error);
    }
  }
}

bool reads_as_input(std::string_view bytes, std::size_t chunk = 1 << 20) {
  testing_support::MemorySource source(bytes, chunk);
  return fdpreserve::reads_as_input(source);
}

// The rule itself; which files the command line looks at, and the message,
// are in the end-to-end suite.
TEST(SwappedOperands, WhatReadsAsAnInput) {
  const std::string verdict(kVerdictWord);
  struct Case {
    const char* what;
    std::string bytes;
    bool input;
  };
  const Case cases[] = {
      {"sub-schemes and a dependency", "A\n\nA->B\n", true},
      {"no sub-scheme, a dependency", "\nA->B", true},
      {"an empty dependency", "A\n\n->\n", true},
      {"lines after the dependencies", "A\n\nA->B\n\nnot read\n", true},
      {"a verdict after the dependencies", "A\n\nA->B\n\n" + verdict + "\n", false},
      {"a negative verdict with CR LF", "A\r\n\r\nA->B\r\n\r\nnem " + verdict + "\r\n", false},
      {"a verdict as a sub-scheme", verdict + "\n\nA->B\n", false},
      {"a verdict two lines after the dependencies", "A\n\nA->B\n\nx\n" + verdict + "\n", true},
      {"a line without an arrow", "A\n\nA->B\nA\n", false},
      {"no dependency", "A\n\n", false},
      {"no empty line", "A\nA->B\n", false},
      {"0x1A before the dependencies", "A\n\x1A\nA->B\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(reads_as_input(c.bytes), c.input);
    EXPECT_EQ(reads_as_input(c.bytes, 1), c.input) << "read a byte at a time";
  }
}

// Only kSwapCheckBytes are read, and the line that they may cut is not
// looked at: a dependency line that ends within them counts, one that
// begins after them does not.
TEST(SwappedOperands, OnlyTheFirstBytesAreRead) {
  const std::string dependency = "A->B\n";
  const auto input_with_schemes = [&](std::size_t scheme_bytes) {
    std::string text(scheme_bytes - 2, 'S');  // one long sub-scheme line
    text += "\n\n";
    return text + dependency + "x\n";
  };
  // The dependency line, and the line after it, within the limit.
  EXPECT_TRUE(reads_as_input(input_with_schemes(kSwapCheckBytes - dependency.size() - 2)));
  // The dependency line is the last within the limit, which may be cut.
  EXPECT_FALSE(reads_as_input(input_with_schemes(kSwapCheckBytes - dependency.size())));
  // The dependency line begins past the limit.
  EXPECT_FALSE(reads_as_input(input_with_schemes(kSwapCheckBytes + 1)));
  // A line that the limit cuts, and that would refuse the run, is not looked at.
  std::string cut = "A\n\nA->B\n";
  cut += std::string(kSwapCheckBytes, 'x');
  EXPECT_TRUE(reads_as_input(cut));
}

}  // namespace
}  // namespace fdpreserve
