// Every phrase of the explanation, in one place, each looked up in the
// message catalogue. A phrase is a whole unit of meaning with its numbers
// and names put in, never a word glued to others in the writer, since
// Hungarian orders them otherwise.
#ifndef FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_
#define FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "messages/messages.h"

namespace fdpreserve::phrases {

inline std::string number(std::size_t n) { return std::to_string(n); }

// "in 3 steps:", the end of a derivation's head.
inline std::string in_steps(std::size_t steps) {
  return filled(tr_n("in {0} step:", "in {0} steps:", steps), {number(steps)});
}

// The head of a dependency line's account: "line 6: C->A: ".
inline std::string line_head(std::size_t line, std::string_view left, std::string_view right) {
  return filled(tr("line {0}: {1}: "),
                {number(line), std::string(left) + "->" + std::string(right)});
}
// A line that gives the same dependency as an earlier one, with that
// line's status: "preserved: the same dependency as line 4".
inline std::string same_dependency(bool preserved, std::size_t line) {
  return filled(preserved ? tr("preserved: the same dependency as line {0}")
                          : tr("lost: the same dependency as line {0}"),
                {number(line)});
}
inline std::string left_holds() {
  return std::string(tr("preserved: the left side holds the right side"));
}
inline std::string held(std::string_view scheme) {
  return filled(tr("preserved: one sub-scheme holds it: {0}"), {std::string(scheme)});
}
inline std::string derived(std::size_t steps) {
  return filled(tr("preserved {0}"), {in_steps(steps)});
}
inline std::string lost(std::string_view reached, std::string_view missing) {
  return filled(tr("lost: the reached set is {0}; missing: {1}"),
                {std::string(reached), std::string(missing)});
}
// The head of a rule's derivation: "rule 1: A0,B->A6: derived in 3 steps:".
inline std::string rule_head(std::size_t rule, std::string_view left, std::string_view right,
                             std::size_t steps) {
  return filled(tr("rule {0}: {1}: derived {2}"),
                {number(rule), std::string(left) + "->" + std::string(right), in_steps(steps)});
}

// What a step rests on.
inline std::string scheme(std::string_view names, std::size_t line) {
  return filled(tr("{0} (line {1})"), {std::string(names), number(line)});
}
inline std::string long_scheme(std::size_t line) {
  return filled(tr("the sub-scheme of line {0}"), {number(line)});
}
inline std::string by_line(std::size_t line) { return filled(tr("by line {0}"), {number(line)}); }
inline std::string by_reached_set(std::size_t line) {
  return filled(tr("by the reached set of line {0}"), {number(line)});
}
inline std::string by_rule(std::size_t rule) { return filled(tr("by rule {0}"), {number(rule)}); }
// Rule `first` gives the left side of rule `then`, which gives the names.
inline std::string by_rules(std::size_t first, std::size_t then) {
  return filled(tr("by rules {0}, {1}"), {number(first), number(then)});
}
// A step: "B,C (line 2): from C adds B".
inline std::string step(std::string_view source, std::string_view from, std::string_view added) {
  return std::string(source) +
         filled(tr(": from {0} adds {1}"), {std::string(from), std::string(added)});
}
// After a sub-scheme's step, the dependency lines that its closure
// applies, in order: " using lines 6, 4".
inline std::string using_lines(std::string_view lines, std::size_t count) {
  return filled(tr_n(" using line {0}", " using lines {0}", count), {std::string(lines)});
}
// The separator of a list of line numbers.
inline constexpr std::string_view kLineSeparator = ", ";

}  // namespace fdpreserve::phrases

#endif  // FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_
