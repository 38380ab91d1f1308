/*
 * Explains a verdict line by line: as input arrives, each line's text and a keyed hash of its
 * parsed value are stored. decide() then uses the hashes to match lines to container entries,
 * drops the text, moves the containers into the engine's explanation and reads the verdict from
 * that. verdict() comes last, because it walks the line-to-entry map and the explanation that
 * decide() left behind, writing one account per dependency line, then the rules, then the verdict.
 * One AccountWriter serves the whole output, so what it has already written out shapes what
 * follows.
 */
#include "report/explain_report.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <span>
#include <string>

#include "attributes/parse_attribute_list.h"
#include "engine/explanation.h"
#include "format/dependency_line.h"
#include "report/entry_finder.h"
#include "report/name_display.h"

namespace fdpreserve {

namespace {

// Marks an entry that no line has been matched to yet.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Pointers to the entries of a container, in its order.
template <typename Element, typename Container>
std::vector<const Element*> entries(const Container& container) {
  // The pointers refer into the container, so they hold only until decide() moves it away.
  std::vector<const Element*> pointers;
  pointers.reserve(container.size());
  for (const auto& entry : container) pointers.push_back(&entry);
  return pointers;
}

}  // namespace

// The seed is drawn once: the hashes stored per line and those that EntryFinder computes in
// decide() match only under the same seed.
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
    // The block ends the life of the pointers and the finder before the containers are moved into
    // the explanation.
    const std::vector<const AttributeSet*> schemes = entries<AttributeSet>(decomposition);
    const EntryFinder<AttributeSet> finder(schemes, entry_hash, seed_);
    scheme_first_line_.assign(schemes.size(), kNone);
    std::size_t number = first_scheme_line_;
    scheme_lines_.for_each([&](std::string_view line) {
      const std::uint64_t hash = scheme_hashes_[number - first_scheme_line_];
      std::size_t& first =
          scheme_first_line_[finder.find(hash, [&] { return parse_attribute_list(line); })];
      // Lines are visited in ascending order, so the first match is the lowest number and a
      // repeated sub-scheme leaves it alone.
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

  // The containers are given up here; everything written later comes from the explanation and the
  // line maps.
  explanation_.emplace(analysis::explain(std::move(decomposition), std::move(table)));
  // Starts true, so a table without dependencies counts as preserved; a single dependency that is
  // not preserved turns the verdict.
  bool preserved = true;
  for (std::size_t i = 0; i < explanation_->dependency_count(); ++i)
    preserved = preserved && explanation_->preserved(i);
  return preserved ? Verdict::preserved : Verdict::not_preserved;
}

namespace {

// A sub-scheme of more names than this, or whose names take more bytes, is
// written out once, where the explanation first names it, and by its line
// after that: a wide sub-scheme in every step of every account would make
// the explanation grow with the square of the input.
constexpr std::size_t kLongSchemeNames = 16;
// Measured on the joined text, separators included. Either limit is enough: three names of 100
// bytes make a long sub-scheme.
constexpr std::size_t kLongSchemeBytes = 256;

// Writes the accounts: the text of each line's account, then the rules they
// cite, each once.
class AccountWriter {
 public:
  AccountWriter(const analysis::Explanation& explanation,
                const std::vector<std::size_t>& scheme_first_line,
                const std::vector<std::size_t>& dependency_first_line)
      : explanation_(explanation),
        scheme_first_line_(scheme_first_line),
        dependency_first_line_(dependency_first_line),
        scheme_written_(scheme_first_line.size(), 0) {}

  // "A,B (line 1)", or "the sub-scheme of line 1" for a long one written
  // before.
  std::string scheme(std::size_t index) {
    const std::string line = std::to_string(scheme_first_line_[index]);
    if (scheme_written_[index]) return "the sub-scheme of line " + line;
    explanation_.scheme_names_in_order(index, names_);
    std::string text = explained_ordered_list(names_);
    // A short sub-scheme is never marked and so is spelled out at every mention.
    if (names_.size() > kLongSchemeNames || text.size() > kLongSchemeBytes)
      scheme_written_[index] = 1;
    return text + " (line " + line + ")";
  }

  std::string set(analysis::Id set) {
    explanation_.names_in_order(explanation_.set(set), names_);
    return explained_ordered_list(names_);
  }

  // The names joined by commas, nothing for no names: a side of a
  // dependency as it is written.
  template <typename Range>
  std::string side(const Range& ids) {
    // An empty left side leaves its place blank, as in "->A"; set() has no such case and passes an
    // empty set on to explained_ordered_list().
    if (ids.empty()) return std::string();
    explanation_.names_in_order(ids, names_);
    return explained_ordered_list(names_);
  }

  // The range is half open: begin 4 and end 7 give "in 3 steps:". The text ends with a line break,
  // so callers add none.
  std::string steps(analysis::Id begin, analysis::Id end) {
    const std::size_t count = end - begin;
    std::string text = "in " + std::to_string(count) + (count == 1 ? " step:\n" : " steps:\n");
    for (const analysis::Explanation::Step& step : explanation_.steps(begin, end)) {
      text += "  ";
      // The source decides what step.id indexes: a sub-scheme, a dependency or a rule.
      switch (step.source) {
        case analysis::StepSource::scheme:
          text += scheme(step.id);
          break;
        case analysis::StepSource::line:
          text += "by line " + std::to_string(dependency_first_line_[step.id]);
          break;
        case analysis::StepSource::reached:
          text += "by the reached set of line " + std::to_string(dependency_first_line_[step.id]);
          break;
        case analysis::StepSource::rule:
          // Rule ids count from 0 but are shown from 1, matching the numbers verdict() prints: id
          // 3 with second 0 reads "by rules 4, 1".
          text += step.second == analysis::kNoId ? "by rule " + std::to_string(step.id + 1)
                                                 : "by rules " + std::to_string(step.id + 1) +
                                                       ", " + std::to_string(step.second + 1);
          break;
      }
      text += ": from " + set(step.from) + " adds " + set(step.added) + "\n";
    }
    return text;
  }

 private:
  const analysis::Explanation& explanation_;
  const std::vector<std::size_t>& scheme_first_line_;
  const std::vector<std::size_t>& dependency_first_line_;
  std::vector<char> scheme_written_;
  // Scratch shared by the methods above; each turns it into text before the next call refills it.
  std::vector<std::string_view> names_;
};

}  // namespace

// Needs decide() to have run, since it dereferences explanation_. The container parameters go
// unused because decide() has moved their contents out.
void ExplainReport::verdict(Verdict verdict, const Decomposition& /*decomposition*/,
                            const DependencyTable& /*table*/) {
  AccountWriter writer(*explanation_, scheme_first_line_, dependency_first_line_);
  std::string text;
  std::size_t number = first_dependency_line_;
  for (const std::size_t index : dependency_entry_) {
    text = "line " + std::to_string(number) + ": " + writer.side(explanation_->left(index)) + "->" +
           writer.side(explanation_->right(index)) + ": ";
    if (dependency_first_line_[index] != number++) {
      text += "the same dependency as line " + std::to_string(dependency_first_line_[index]) + "\n";
      out_ << text;
      continue;
    }
    const analysis::Explanation::Account& account = explanation_->account(index);
    switch (account.kind) {
      case analysis::Explanation::Kind::left_holds:
        text += "preserved: the left side holds the right side\n";
        break;
      case analysis::Explanation::Kind::held:
        text += "preserved: one sub-scheme holds it: " + writer.scheme(account.scheme()) + "\n";
        break;
      case analysis::Explanation::Kind::derived:
        text += "preserved " + writer.steps(account.steps_begin(), account.steps_end());
        break;
      case analysis::Explanation::Kind::lost:
        text += "lost: the reached set is " + writer.set(account.reached()) +
                "; missing: " + writer.set(account.missing()) + "\n";
        break;
    }
    // Written line by line, so the buffer holds no more than one account.
    out_ << text;
  }
  // Rules follow in stored order, which makes position plus one the number that the steps cite. A
  // long sub-scheme already spelled out in a line's account is cited here by its line.
  const auto& rules = explanation_->rules();
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    out_ << "rule " << rule + 1 << ": " << writer.side(explanation_->set(rules[rule].left)) << "->"
         << writer.side(explanation_->set(rules[rule].right)) << ": derived "
         << writer.steps(rules[rule].steps_begin, rules[rule].steps_end);
  }
  out_ << "verdict: "
       << (verdict == Verdict::preserved ? kExplainedPreserved : kExplainedNotPreserved) << '\n';
}

}  // namespace fdpreserve
