// Every English phrase of the explanation, in one place, so that a
// catalogue can give each in another language. A phrase is a whole unit of
// meaning with its numbers and names put in, never a word glued to others
// in the writer, since other languages order them otherwise.
#ifndef FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_
#define FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace fdpreserve::phrases {

inline std::string number(std::size_t n) { return std::to_string(n); }

// The head of a dependency line's account: "line 6: C->A: ".
inline std::string line_head(std::size_t line, std::string_view left, std::string_view right) {
  return "line " + number(line) + ": " + std::string(left) + "->" + std::string(right) + ": ";
}
// A line that gives the same dependency as an earlier one, with that
// line's status: "preserved: the same dependency as line 4".
inline std::string same_dependency(bool preserved, std::size_t line) {
  return std::string(preserved ? "preserved" : "lost") + ": the same dependency as line " +
         number(line);
}
inline std::string left_holds() { return "preserved: the left side holds the right side"; }
inline std::string held(std::string_view scheme) {
  return "preserved: one sub-scheme holds it: " + std::string(scheme);
}
inline std::string derived(std::size_t steps) {
  return "preserved in " + number(steps) + (steps == 1 ? " step:" : " steps:");
}
inline std::string lost(std::string_view reached, std::string_view missing) {
  return "lost: the reached set is " + std::string(reached) + "; missing: " + std::string(missing);
}
// The head of a rule's derivation: "rule 1: A0,B->A6: derived in 3 steps:".
inline std::string rule_head(std::size_t rule, std::string_view left, std::string_view right,
                             std::size_t steps) {
  return "rule " + number(rule) + ": " + std::string(left) + "->" + std::string(right) +
         ": derived in " + number(steps) + (steps == 1 ? " step:" : " steps:");
}

// What a step rests on.
inline std::string scheme(std::string_view names, std::size_t line) {
  return std::string(names) + " (line " + number(line) + ")";
}
inline std::string long_scheme(std::size_t line) {
  return "the sub-scheme of line " + number(line);
}
inline std::string by_line(std::size_t line) { return "by line " + number(line); }
inline std::string by_reached_set(std::size_t line) {
  return "by the reached set of line " + number(line);
}
inline std::string by_rule(std::size_t rule) { return "by rule " + number(rule); }
// Rule `first` gives the left side of rule `then`, which gives the names.
inline std::string by_rules(std::size_t first, std::size_t then) {
  return "by rules " + number(first) + ", " + number(then);
}
// A step: "B,C (line 2): from C adds B".
inline std::string step(std::string_view source, std::string_view from, std::string_view added) {
  return std::string(source) + ": from " + std::string(from) + " adds " + std::string(added);
}
// After a sub-scheme's step, the dependency lines that its closure
// applies, in order: " using lines 6, 4".
inline std::string using_lines(std::string_view lines, std::size_t count) {
  return std::string(count == 1 ? " using line " : " using lines ") + std::string(lines);
}
// The separator of a list of line numbers.
inline constexpr std::string_view kLineSeparator = ", ";

inline std::string verdict(std::string_view verdict) { return "verdict: " + std::string(verdict); }

}  // namespace fdpreserve::phrases

#endif  // FDPRESERVE_REPORT_EXPLANATION_PHRASES_H_
