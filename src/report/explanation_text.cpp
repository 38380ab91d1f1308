#include "report/explanation_text.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/explanation.h"
#include "format/verdict.h"
#include "messages/messages.h"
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
// cite, each once. Names are shown as their line wrote them: a side or a
// sub-scheme in the order of its line, and the names of a step in the
// order of the line it rests on when that is short; other sets (a reached
// set, a rule's sides) in byte order.
class AccountWriter {
 public:
  AccountWriter(const RunAccounts& accounts, const InputLines& lines)
      : accounts_(accounts),
        explanation_(accounts.explanation()),
        orders_(lines.written_orders()),
        scheme_written_(accounts.scheme_count(), 0) {}

  // "A,B (line 1)", or "the sub-scheme of line 1" for a long one written
  // before.
  std::string scheme(std::size_t index) {
    const std::size_t line = accounts_.scheme_line(static_cast<analysis::Id>(index));
    if (scheme_written_[index]) return phrases::long_scheme(line);
    explanation_.scheme_ids_in_order(index, ids_);
    as_written(ids_, orders_.order(line, 0));
    std::string text = list(ids_);
    if (ids_.size() > kLongSchemeNames || text.size() > kLongSchemeBytes)
      scheme_written_[index] = 1;
    return phrases::scheme(text, line);
  }

  // A set in byte order, or in the order of the names of `reference`, a
  // short list (see reference()); names that it lacks go last.
  std::string set(analysis::Id set, const std::vector<analysis::Id>* reference = nullptr) {
    explanation_.ids_in_order(explanation_.set(set), ids_);
    if (reference != nullptr && !reference->empty()) {
      keyed_.clear();
      for (std::size_t i = 0; i < ids_.size(); ++i) {
        const auto at = std::find(reference->begin(), reference->end(), ids_[i]);
        keyed_.emplace_back(static_cast<std::size_t>(at - reference->begin()), i);
      }
      std::sort(keyed_.begin(), keyed_.end());
      permuted_.clear();
      for (const auto& [place, i] : keyed_) permuted_.push_back(ids_[i]);
      ids_.swap(permuted_);
    }
    return list(ids_);
  }

  // The names joined by commas, nothing for no names: side `side` of
  // dependency line `line`, as it is written.
  template <typename Range>
  std::string side(const Range& ids, std::size_t line, int side) {
    if (ids.empty()) return std::string();
    explanation_.ids_in_order(ids, ids_);
    as_written(ids_, orders_.order(line, side));
    return list(ids_);
  }

  // The lost line's missing names, in the order of its right side.
  std::string missing(analysis::Id missing, std::size_t position, std::size_t line) {
    reference(explanation_.right(position), line, 1, reference_);
    return set(missing, &reference_);
  }

  // Writes the steps, a line each, as each is made: an account may hold
  // as many steps as the input has lines.
  void steps(std::ostream& out, analysis::Id begin, analysis::Id end) {
    std::string text;
    for (const analysis::Explanation::Step& step : explanation_.steps(begin, end)) {
      std::string source;
      const std::vector<analysis::Id>* from_order = nullptr;
      const std::vector<analysis::Id>* added_order = nullptr;
      switch (step.source()) {
        case analysis::StepSource::scheme: {
          source = scheme(step.id);
          const std::size_t line = accounts_.scheme_line(step.id);
          reference_.clear();
          if (!orders_.order(line, 0).empty() &&
              (explanation_.set(step.added).size() > 1 || explanation_.set(step.from).size() > 1)) {
            explanation_.scheme_ids_in_order(step.id, reference_);
            if (reference_.size() > kLongSchemeNames) reference_.clear();
            as_written(reference_, orders_.order(line, 0));
          }
          from_order = added_order = &reference_;
          break;
        }
        case analysis::StepSource::line:
        case analysis::StepSource::reached: {
          const std::size_t line = accounts_.dependency_line(step.id);
          source = step.source() == analysis::StepSource::line ? phrases::by_line(line)
                                                               : phrases::by_reached_set(line);
          reference(explanation_.left(step.id), line, 0, reference_);
          reference(explanation_.right(step.id), line, 1, second_reference_);
          from_order = &reference_;
          added_order = &second_reference_;
          break;
        }
        case analysis::StepSource::rule:
          source = step.second() == analysis::kNoId
                       ? phrases::by_rule(step.id + 1)
                       : phrases::by_rules(step.id + 1, step.second() + 1);
          break;
      }
      text = "  " + phrases::step(source, set(step.from, from_order), set(step.added, added_order));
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
  // `ids` in byte order, put in the order `order` gives (WrittenOrders);
  // left as they are when it is empty.
  void as_written(std::vector<analysis::Id>& ids, std::span<const std::uint32_t> order) {
    if (order.size() != ids.size()) return;
    permuted_.clear();
    for (std::uint32_t place : order) permuted_.push_back(ids[place]);
    ids.swap(permuted_);
  }
  // The order in which line `line` wrote side `side`, `ids`, as ids, to
  // order the names of a step that rests on it; empty when it is byte
  // order, or when the side is long: ordering a step's names by a long
  // list in every step would cost the square of the input.
  template <typename Range>
  void reference(const Range& ids, std::size_t line, int side, std::vector<analysis::Id>& out) {
    out.clear();
    const auto order = orders_.order(line, side);
    if (order.empty() || ids.size() > kLongSchemeNames) return;
    explanation_.ids_in_order(ids, out);
    as_written(out, order);
  }
  std::string list(const std::vector<analysis::Id>& ids) {
    names_.clear();
    for (analysis::Id id : ids) names_.push_back(explanation_.name(id));
    return explained_ordered_list(names_);
  }

  const RunAccounts& accounts_;
  const analysis::Explanation& explanation_;
  const WrittenOrders& orders_;
  std::vector<char> scheme_written_;
  std::vector<std::pair<std::size_t, std::size_t>> keyed_;  // (place in a reference, index)
  std::vector<analysis::Id> ids_;
  std::vector<analysis::Id> permuted_;
  std::vector<analysis::Id> reference_;
  std::vector<analysis::Id> second_reference_;
  std::vector<std::string_view> names_;
};

}  // namespace

void write_explanation(std::ostream& out, const RunResult& result) {
  const RunAccounts& accounts = *result.accounts;
  const analysis::Explanation& explanation = accounts.explanation();
  AccountWriter writer(accounts, result.lines);
  std::string text;
  for (std::size_t number = 1; number <= result.lines.size(); ++number) {
    const LineRecord record = result.lines[number];
    if (record.kind != LineKind::dependency) continue;
    const analysis::Id index = accounts.position(record.entry);
    text = phrases::line_head(number, writer.side(explanation.left(index), number, 0),
                              writer.side(explanation.right(index), number, 1));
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
        text += phrases::lost(writer.set(account.reached()),
                              writer.missing(account.missing(), index, number)) +
                "\n";
        break;
    }
    out << text;
  }
  const auto& rules = explanation.rules();
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    const analysis::Explanation::Rule& entry = rules[rule];
    out << phrases::rule_head(rule + 1, writer.side(explanation.set(entry.left), 0, 0),
                              writer.side(explanation.set(entry.right), 0, 0),
                              entry.steps_end - entry.steps_begin)
        << '\n';
    writer.steps(out, entry.steps_begin, entry.steps_end);
  }
  const bool preserved = accounts.verdict() == Verdict::preserved;
  out << filled(preserved ? tr("verdict: {0} (dependency-preserving)")
                          : tr("verdict: {0} (not dependency-preserving)"),
                {in_message_encoding(preserved ? kExplainedWord : kExplainedNegativeWord)})
      << '\n';
}

}  // namespace fdpreserve
