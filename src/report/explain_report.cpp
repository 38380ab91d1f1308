#include "report/explain_report.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>

#include "attributes/parse_attribute_list.h"
#include "engine/explanation.h"
#include "format/dependency_line.h"
#include "report/entry_finder.h"
#include "report/name_display.h"

namespace fdpreserve {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Pointers to the entries of a container, in its order.
template <typename Element, typename Container>
std::vector<const Element*> entries(const Container& container) {
  std::vector<const Element*> pointers;
  pointers.reserve(container.size());
  for (const auto& entry : container) pointers.push_back(&entry);
  return pointers;
}

}  // namespace

ExplainReport::ExplainReport(std::ostream& out) : out_(out), seed_(analysis::draw_run_seed()) {}

void ExplainReport::scheme_line(std::size_t number, std::string_view line,
                                const AttributeSet& scheme) {
  if (scheme_lines_.size() == 0) first_scheme_line_ = number;
  scheme_lines_.push_back(line);
  scheme_hashes_.push_back(entry_hash(scheme, seed_));
}

void ExplainReport::dependency_line(std::size_t number, std::string_view line,
                                    std::size_t /*arrow*/, const Dependency& dependency) {
  if (dependency_lines_.size() == 0) first_dependency_line_ = number;
  dependency_lines_.push_back(line);
  dependency_hashes_.push_back(entry_hash(dependency, seed_));
}

// A line is kept as its text, rather than as a parsed copy: the text costs
// far less memory than the sets. The text goes before the explanation is
// built, which needs the most memory of the run.
std::optional<Verdict> ExplainReport::decide(Decomposition& decomposition, DependencyTable& table) {
  {
    const std::vector<const AttributeSet*> schemes = entries<AttributeSet>(decomposition);
    const EntryFinder<AttributeSet> finder(schemes, entry_hash, seed_);
    scheme_first_line_.assign(schemes.size(), kNone);
    std::size_t number = first_scheme_line_;
    scheme_lines_.for_each([&](std::string_view line) {
      const std::uint64_t hash = scheme_hashes_[number - first_scheme_line_];
      std::size_t& first =
          scheme_first_line_[finder.find(hash, [&] { return parse_attribute_list(line); })];
      if (first == kNone) first = number;
      ++number;
    });
    scheme_lines_.clear();
    scheme_hashes_ = {};
  }
  {
    const std::vector<const Dependency*> dependencies = entries<Dependency>(table);
    const EntryFinder<Dependency> finder(dependencies, entry_hash, seed_);
    dependency_first_line_.assign(dependencies.size(), kNone);
    dependency_entry_.reserve(dependency_lines_.size());
    std::size_t number = first_dependency_line_;
    dependency_lines_.for_each([&](std::string_view line) {
      const std::uint64_t hash = dependency_hashes_[number - first_dependency_line_];
      const std::size_t index = finder.find(hash, [&] {
        const std::size_t arrow = line.find(kArrow);
        return Dependency{parse_attribute_list(line.substr(0, arrow)),
                          parse_attribute_list(line.substr(arrow + kArrow.size()))};
      });
      dependency_entry_.push_back(index);
      if (dependency_first_line_[index] == kNone) dependency_first_line_[index] = number;
      ++number;
    });
    dependency_lines_.clear();
    dependency_hashes_ = {};
  }

  bool preserved = true;
  account_of_.reserve(table.size());
  explanation_.emplace(decomposition, table);
  explanation_->accounts([&](std::size_t, DependencyAccount&& account) {
    preserved = preserved && account.preserved;
    if (account.holding_scheme) {
      account_of_.push_back(2 * *account.holding_scheme);
      return;
    }
    account_of_.push_back(2 * other_accounts_.size() + 1);
    other_accounts_.push_back(std::move(account));
  });
  return preserved ? Verdict::preserved : Verdict::not_preserved;
}

void ExplainReport::verdict(Verdict verdict, const Decomposition& /*decomposition*/,
                            const DependencyTable& /*table*/) {
  std::vector<std::string_view> names;
  const auto scheme_text = [&](std::size_t index) {
    explanation_->scheme_names(index, names);
    return explained_ordered_list(names) + " (line " + std::to_string(scheme_first_line_[index]) +
           ")";
  };
  // The names joined by commas, nothing for no names: the sides of a
  // dependency as it is written.
  const auto side = [&](const std::vector<std::string_view>& side_names) {
    return side_names.empty() ? std::string() : explained_ordered_list(side_names);
  };

  std::string text;
  std::size_t number = first_dependency_line_;
  for (const std::size_t index : dependency_entry_) {
    explanation_->left_names(index, names);
    text = "line " + std::to_string(number) + ": " + side(names) + "->";
    explanation_->right_names(index, names);
    text += side(names) + ": ";
    if (dependency_first_line_[index] != number++) {
      text += "the same dependency as line " + std::to_string(dependency_first_line_[index]) + "\n";
      out_ << text;
      continue;
    }
    if (account_of_[index] % 2 == 0) {
      text += "preserved: one sub-scheme holds it: " + scheme_text(account_of_[index] / 2) + "\n";
      out_ << text;
      continue;
    }
    const DependencyAccount& account = other_accounts_[account_of_[index] / 2];
    if (!account.preserved) {
      text += "lost: the reached set is " + explained_list(account.reached) +
              "; missing: " + explained_list(account.missing) + "\n";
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
