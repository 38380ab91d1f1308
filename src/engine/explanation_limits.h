// The size that decides how a search hands out a name, with an entry point
// that tests use to cross it on small inputs.
#ifndef FDPRESERVE_ENGINE_EXPLANATION_LIMITS_H_
#define FDPRESERVE_ENGINE_EXPLANATION_LIMITS_H_

#include <cstddef>
#include <vector>

#include "engine/explanation.h"

namespace fdpreserve::analysis {

// A name in more sub-schemes than this is handed round-robin, after every
// other waiting hand-off.
inline constexpr std::size_t kLightSchemes = 16;

std::vector<DependencyAccount> explain_preservation(const Decomposition& decomposition,
                                                    const DependencyTable& table,
                                                    std::size_t light_schemes);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_EXPLANATION_LIMITS_H_
