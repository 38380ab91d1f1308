#include "report/explanation_text.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/explanation.h"
#include "format/verdict.h"
#include "report/explanation_phrases.h"
#include "report/name_display.h"
#include "run/run_accounts.h"

namespace fdpreserve {

namespace {

// A sub-scheme of more names than this, or whose names take more bytes, is
// written out once, where the explanation first names it, and by its line
// after that: a wide sub-scheme in every step of every account would make
// the explanation grow with the square of the input.
constexpr std::size_t kLongSchemeNames = 16;
constexpr std::size_t kLongSchemeBytes = 256;

// Writes the accounts: the text of each line's account, then the rules they
// cite, each once.
class AccountWriter {
 public:
  explicit AccountWriter(const RunAccounts& accounts)
      : accounts_(accounts),
        explanation_(accounts.explanation()),
        scheme_written_(accounts.scheme_count(), 0) {}

  // "A,B (line 1)", or "the sub-scheme of line 1" for a long one written
  // before.
  std::string scheme(std::size_t index) {
    const std::size_t line = accounts_.scheme_line(static_cast<analysis::Id>(index));
    if (scheme_written_[index]) return phrases::long_scheme(line);
    explanation_.scheme_names_in_order(index, names_);
    std::string text = explained_ordered_list(names_);
    if (names_.size() > kLongSchemeNames || text.size() > kLongSchemeBytes)
      scheme_written_[index] = 1;
    return phrases::scheme(text, line);
  }

  std::string set(analysis::Id set) {
    explanation_.names_in_order(explanation_.set(set), names_);
    return explained_ordered_list(names_);
  }

  // The names joined by commas, nothing for no names: a side of a
  // dependency as it is written.
  template <typename Range>
  std::string side(const Range& ids) {
    if (ids.empty()) return std::string();
    explanation_.names_in_order(ids, names_);
    return explained_ordered_list(names_);
  }

  // Writes the steps, a line each, as each is made: an account may hold
  // as many steps as the input has lines.
  void steps(std::ostream& out, analysis::Id begin, analysis::Id end) {
    std::string text;
    for (const analysis::Explanation::Step& step : explanation_.steps(begin, end)) {
      std::string source;
      switch (step.source()) {
        case analysis::StepSource::scheme:
          source = scheme(step.id);
          break;
        case analysis::StepSource::line:
          source = phrases::by_line(accounts_.dependency_line(step.id));
          break;
        case analysis::StepSource::reached:
          source = phrases::by_reached_set(accounts_.dependency_line(step.id));
          break;
        case analysis::StepSource::rule:
          source = step.second() == analysis::kNoId
                       ? phrases::by_rule(step.id + 1)
                       : phrases::by_rules(step.id + 1, step.second() + 1);
          break;
      }
      text = "  " + phrases::step(source, set(step.from), set(step.added));
      const auto lines = explanation_.lines(step);
      if (!lines.empty()) {
        std::string numbers;
        for (analysis::Id line : lines) {
          if (!numbers.empty()) numbers += phrases::kLineSeparator;
          numbers += std::to_string(accounts_.dependency_line(line));
        }
        text += phrases::using_lines(numbers, lines.size());
      }
      text += '\n';
      out << text;
    }
  }

 private:
  const RunAccounts& accounts_;
  const analysis::Explanation& explanation_;
  std::vector<char> scheme_written_;
  std::vector<std::string_view> names_;
};

}  // namespace

void write_explanation(std::ostream& out, const RunResult& result) {
  const RunAccounts& accounts = *result.accounts;
  const analysis::Explanation& explanation = accounts.explanation();
  AccountWriter writer(accounts);
  std::string text;
  for (std::size_t number = 1; number <= result.lines.size(); ++number) {
    const LineRecord record = result.lines[number];
    if (record.kind != LineKind::dependency) continue;
    const analysis::Id index = accounts.position(record.entry);
    text = phrases::line_head(number, writer.side(explanation.left(index)),
                              writer.side(explanation.right(index)));
    const analysis::Explanation::Account& account = explanation.account(index);
    if (record.first_line != number) {
      out << text << phrases::same_dependency(explanation.preserved(index), record.first_line)
          << '\n';
      continue;
    }
    switch (account.kind) {
      case analysis::Explanation::Kind::left_holds:
        text += phrases::left_holds() + "\n";
        break;
      case analysis::Explanation::Kind::held:
        text += phrases::held(writer.scheme(account.scheme())) + "\n";
        break;
      case analysis::Explanation::Kind::derived:
        out << text << phrases::derived(account.steps_end() - account.steps_begin()) << '\n';
        writer.steps(out, account.steps_begin(), account.steps_end());
        continue;
      case analysis::Explanation::Kind::lost:
        text += phrases::lost(writer.set(account.reached()), writer.set(account.missing())) + "\n";
        break;
    }
    out << text;
  }
  const auto& rules = explanation.rules();
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    const analysis::Explanation::Rule& entry = rules[rule];
    out << phrases::rule_head(rule + 1, writer.side(explanation.set(entry.left)),
                              writer.side(explanation.set(entry.right)),
                              entry.steps_end - entry.steps_begin)
        << '\n';
    writer.steps(out, entry.steps_begin, entry.steps_end);
  }
  out << phrases::verdict(explained_verdict(accounts.verdict())) << '\n';
}

}  // namespace fdpreserve
