// The engine's account of every dependency of a run, and where each line's
// entry stands among them: what the explanation renders. Made only when a
// run is asked for it (RunOptions::accounts), from the entries that the
// run's lines numbered (InputLines), so that no set is looked up again.
#ifndef FDPRESERVE_RUN_RUN_ACCOUNTS_H_
#define FDPRESERVE_RUN_RUN_ACCOUNTS_H_

#include <cstddef>
#include <vector>

#include "attributes/containers.h"
#include "engine/explanation.h"
#include "format/verdict.h"
#include "run/input_lines.h"
#include "support/id_rows.h"

namespace fdpreserve {

// The accounts are the engine's, in its order of the entries (the order of
// the containers); a line's entry is numbered in order of first sight
// (LineRecord::entry). This maps the one to the other, both ways.
class RunAccounts {
 public:
  // `schemes` and `dependencies` are the distinct entries in the order that
  // `lines` numbers them. Takes them: they are freed as the engine reads
  // them.
  RunAccounts(std::vector<AttributeSet>&& schemes, std::vector<Dependency>&& dependencies,
              const InputLines& lines);

  const analysis::Explanation& explanation() const { return explanation_; }
  // The engine's verdict, from the accounts.
  Verdict verdict() const { return verdict_; }
  // The position in the explanation of a dependency entry of the lines.
  analysis::Id position(std::size_t dependency_entry) const {
    return dependency_positions_[dependency_entry];
  }
  std::size_t scheme_count() const { return scheme_lines_.size(); }
  // The line that first gave the sub-scheme, or the dependency, at
  // `position` in the explanation: the line that a citation of it names.
  std::size_t scheme_line(analysis::Id position) const { return scheme_lines_[position]; }
  std::size_t dependency_line(analysis::Id position) const { return dependency_lines_[position]; }

 private:
  struct Sorted;
  RunAccounts(Sorted&& sorted, const InputLines& lines);

  std::vector<std::size_t> scheme_lines_;           // per sub-scheme, in the engine's order
  std::vector<std::size_t> dependency_lines_;       // per dependency, in the engine's order
  std::vector<analysis::Id> dependency_positions_;  // per dependency entry of the lines
  analysis::Explanation explanation_;
  Verdict verdict_ = Verdict::preserved;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_RUN_RUN_ACCOUNTS_H_
