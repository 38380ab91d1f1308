#include "report/explanation_text.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/explanation.h"
#include "format/verdict.h"
#include "messages/messages.h"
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
    const std::string line =
        std::to_string(accounts_.scheme_line(static_cast<analysis::Id>(index)));
    if (scheme_written_[index]) return filled(tr("the sub-scheme of line {0}"), {line});
    explanation_.scheme_names_in_order(index, names_);
    std::string text = explained_ordered_list(names_);
    if (names_.size() > kLongSchemeNames || text.size() > kLongSchemeBytes)
      scheme_written_[index] = 1;
    return filled(tr("{0} (line {1})"), {text, line});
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

  std::string steps(analysis::Id begin, analysis::Id end) {
    const std::size_t count = end - begin;
    std::string text =
        filled(tr_n("in {0} step:", "in {0} steps:", count), {std::to_string(count)}) + "\n";
    for (const analysis::Explanation::Step& step : explanation_.steps(begin, end)) {
      text += "  ";
      switch (step.source()) {
        case analysis::StepSource::scheme:
          text += scheme(step.id);
          break;
        case analysis::StepSource::line:
          text += filled(tr("by line {0}"), {std::to_string(accounts_.dependency_line(step.id))});
          break;
        case analysis::StepSource::reached:
          text += filled(tr("by the reached set of line {0}"),
                         {std::to_string(accounts_.dependency_line(step.id))});
          break;
        case analysis::StepSource::rule:
          text += step.second() == analysis::kNoId
                      ? filled(tr("by rule {0}"), {std::to_string(step.id + 1)})
                      : filled(tr("by rules {0}, {1}"),
                               {std::to_string(step.id + 1), std::to_string(step.second() + 1)});
          break;
      }
      text += filled(tr(": from {0} adds {1}"), {set(step.from), set(step.added)}) + "\n";
    }
    return text;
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
    text = filled(tr("line {0}: {1}: "),
                  {std::to_string(number), writer.side(explanation.left(index)) + "->" +
                                               writer.side(explanation.right(index))});
    if (record.first_line != number) {
      text +=
          filled(tr("the same dependency as line {0}"), {std::to_string(record.first_line)}) + "\n";
      out << text;
      continue;
    }
    const analysis::Explanation::Account& account = explanation.account(index);
    switch (account.kind) {
      case analysis::Explanation::Kind::left_holds:
        text += tr("preserved: the left side holds the right side");
        text += "\n";
        break;
      case analysis::Explanation::Kind::held:
        text += filled(tr("preserved: one sub-scheme holds it: {0}"),
                       {writer.scheme(account.scheme())}) +
                "\n";
        break;
      case analysis::Explanation::Kind::derived:
        text +=
            filled(tr("preserved {0}"), {writer.steps(account.steps_begin(), account.steps_end())});
        break;
      case analysis::Explanation::Kind::lost:
        text += filled(tr("lost: the reached set is {0}; missing: {1}"),
                       {writer.set(account.reached()), writer.set(account.missing())}) +
                "\n";
        break;
    }
    out << text;
  }
  const auto& rules = explanation.rules();
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    out << filled(tr("rule {0}: {1}: derived {2}"),
                  {std::to_string(rule + 1),
                   writer.side(explanation.set(rules[rule].left)) + "->" +
                       writer.side(explanation.set(rules[rule].right)),
                   writer.steps(rules[rule].steps_begin, rules[rule].steps_end)});
  }
  const bool preserved = accounts.verdict() == Verdict::preserved;
  out << filled(preserved ? tr("verdict: {0} (dependency-preserving)")
                          : tr("verdict: {0} (not dependency-preserving)"),
                {in_message_encoding(preserved ? kExplainedWord : kExplainedNegativeWord)})
      << '\n';
}

}  // namespace fdpreserve
