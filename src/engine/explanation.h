// Why each dependency is preserved or lost: the account behind a verdict,
// for `fdpreserve --explain`.
#ifndef FDPRESERVE_ENGINE_EXPLANATION_H_
#define FDPRESERVE_ENGINE_EXPLANATION_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "attributes/containers.h"

namespace fdpreserve {

// One step of a derivation: the sub-scheme S (its position in decomposition
// order) starts from the names `from` of the reached set, all in S, and adds
// `added`: names of S in the closure of `from` under the whole table that
// the reached set did not hold yet.
struct DerivationStep {
  std::size_t scheme = 0;
  AttributeSet from;
  AttributeSet added;

  friend bool operator==(const DerivationStep&, const DerivationStep&) = default;
};

// The account of one dependency X -> Y.
//
// Preserved: either Y ⊆ X (no holding scheme, no steps), or one sub-scheme
// holds X ∪ Y (`holding_scheme`), or `steps`, applied in order from the
// reached set X, reach every name of Y. Every step adds at least one name
// that a later step starts from or that Y holds; the last step completes Y.
//
// Lost: `reached` is the final reached set from X (no step can grow it) and
// `missing` the names of Y that it lacks, never empty.
struct DependencyAccount {
  bool preserved = false;
  std::optional<std::size_t> holding_scheme;
  std::vector<DerivationStep> steps;
  AttributeSet reached;
  AttributeSet missing;
};

// The accounts of every dependency of `table`, in table order. Unlike
// preserves_dependencies, it does not stop at the first lost dependency.
std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table);

// Receives the account of the dependency at `position` in table order.
using AccountSink = std::function<void(std::size_t position, DependencyAccount&& account)>;

// The same accounts for a run that needs the containers no more: it takes
// them (they are empty once it is built, and freed before most of its own
// memory is taken), hands the accounts over one at a time, so that a caller
// keeps only what it needs of each, and gives back the names of the
// sub-schemes and the dependencies from its own copy.
class RunExplanation {
 public:
  RunExplanation(Decomposition& decomposition, DependencyTable& table);
  ~RunExplanation();
  RunExplanation(const RunExplanation&) = delete;
  RunExplanation& operator=(const RunExplanation&) = delete;

  // Calls take(position, account) for every dependency, in table order.
  void accounts(const AccountSink& take);
  // The names of a sub-scheme (by its position in decomposition order) or
  // of a side of a dependency (by its position in table order), in name
  // order, into `names`. They are views of the explanation's own copy.
  void scheme_names(std::size_t position, std::vector<std::string_view>& names);
  void left_names(std::size_t position, std::vector<std::string_view>& names);
  void right_names(std::size_t position, std::vector<std::string_view>& names);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fdpreserve

#endif  // FDPRESERVE_ENGINE_EXPLANATION_H_
