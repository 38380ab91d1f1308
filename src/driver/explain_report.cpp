/*
 * Stores the text of the input lines while the run goes on and, once the verdict is in, writes why
 * each dependency is preserved or lost. The line callbacks only store; verdict parses each stored
 * line again and looks up its position in the container. These positions link the accounts, the
 * first line numbers and the printed names, so all lines must be kept before verdict is called.
 */
#include "driver/explain_report.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "analysis/explanation.h"
#include "attributes/parse_attribute_list.h"
#include "driver/name_display.h"

namespace fdpreserve {

namespace {

// Marks a container entry that no line has been matched to yet.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The names joined by commas, nothing for no names: the sides of a
// dependency as it is written.
std::string side(const AttributeSet& names) {
  return names.empty() ? std::string() : explained_list(names);
}

// The position of `value` among the sorted, distinct elements that
// `sorted` points to; every value looked up is among them.
template <typename Element>
std::size_t position_of(const std::vector<const Element*>& sorted, const Element& value) {
  // The comparison looks through the pointers, so the order is that of the elements and not of
  // their addresses. For an absent value this would give the position of the next larger element,
  // or the size, without any sign of it.
  const auto found = std::lower_bound(sorted.begin(), sorted.end(), value,
                                      [](const Element* a, const Element& b) { return *a < b; });
  return static_cast<std::size_t>(found - sorted.begin());
}

}  // namespace

ExplainReport::Line ExplainReport::keep(std::size_t number, std::string_view text,
                                        std::size_t arrow) {
  // The offset is the size before the append: after a first line of 3 characters the next one
  // starts at 3. Offsets stay valid when text_ reallocates as it grows, where views into it would
  // dangle.
  const Line line{number, text_.size(), text.size(), arrow};
  text_.append(text);
  return line;
}

void ExplainReport::scheme_line(std::size_t number, std::string_view line,
                                const AttributeSet& /*scheme*/) {
  scheme_lines_.push_back(keep(number, line, 0));
}

void ExplainReport::dependency_line(std::size_t number, std::string_view line, std::size_t arrow,
                                    const Dependency& /*dependency*/) {
  dependency_lines_.push_back(keep(number, line, arrow));
}

// Each line is parsed again to find its entry, rather than kept as a parsed
// copy: the text costs far less memory than the sets.
void ExplainReport::verdict(Verdict verdict, const Decomposition& decomposition,
                            const DependencyTable& table) {
  const std::vector<DependencyAccount> accounts = explain_preservation(decomposition, table);

  // Pointers to the entries in container order, giving random access by index without copying the
  // sets. The sub-scheme indices in the accounts are used as positions in this same order.
  const std::vector<const AttributeSet*> schemes = [&] {
    std::vector<const AttributeSet*> sorted;
    sorted.reserve(decomposition.size());
    for (const AttributeSet& scheme : decomposition) sorted.push_back(&scheme);
    return sorted;
  }();
  std::vector<std::size_t> scheme_first_line(schemes.size(), kNone);
  for (const Line& line : scheme_lines_) {
    std::size_t& first =
        scheme_first_line[position_of(schemes, parse_attribute_list(text_of(line)))];
    if (first == kNone) first = line.number;
  }
  const auto scheme_text = [&](std::size_t index) {
    return explained_list(*schemes[index]) + " (line " + std::to_string(scheme_first_line[index]) +
           ")";
  };

  std::vector<const Dependency*> dependencies;
  dependencies.reserve(table.size());
  for (const Dependency& dependency : table) dependencies.push_back(&dependency);
  std::vector<std::size_t> dependency_first_line(dependencies.size(), kNone);

  std::string text;
  for (const Line& line : dependency_lines_) {
    const std::string_view whole = text_of(line);
    // `arrow` is the offset of "->" in the line and 2 is its length: in "C->A" it is 1, so the
    // left side is "C" and the right side starts at 3.
    const Dependency parsed{parse_attribute_list(whole.substr(0, line.arrow)),
                            parse_attribute_list(whole.substr(line.arrow + 2))};
    const std::size_t index = position_of(dependencies, parsed);
    text = "line " + std::to_string(line.number) + ": " + side(parsed.left) + "->" +
           side(parsed.right) + ": ";
    // A repeated dependency only refers to its first line, so each account is written out once.
    if (dependency_first_line[index] != kNone) {
      text += "the same dependency as line " + std::to_string(dependency_first_line[index]) + "\n";
      out_ << text;
      continue;
    }
    dependency_first_line[index] = line.number;
    const DependencyAccount& account = accounts[index];
    // The order of the cases matters: the steps are looked at only when no single sub-scheme holds
    // the dependency, and an empty list then means that nothing had to be added to the left side.
    if (!account.preserved) {
      text += "lost: the reached set is " + explained_list(account.reached) +
              "; missing: " + explained_list(account.missing) + "\n";
    } else if (account.holding_scheme) {
      text += "preserved: one sub-scheme holds it: " + scheme_text(*account.holding_scheme) + "\n";
    } else if (account.steps.empty()) {
      text += "preserved: the left side holds the right side\n";
    } else {
      text += "preserved in " + std::to_string(account.steps.size()) +
              (account.steps.size() == 1 ? " step:\n" : " steps:\n");
      for (const DerivationStep& step : account.steps) {
        text += "  " + scheme_text(step.scheme) + ": from " + explained_list(step.from) + " adds " +
                explained_list(step.added) + "\n";
      }
    }
    out_ << text;
  }
  out_ << "verdict: "
       << (verdict == Verdict::preserved ? kExplainedPreserved : kExplainedNotPreserved) << '\n';
}

}  // namespace fdpreserve
