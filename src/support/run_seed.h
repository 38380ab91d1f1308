// A seed drawn once per run for the engine's hashes, so that no input can be
// prepared to make their probes collide.
#ifndef FDPRESERVE_SUPPORT_RUN_SEED_H_
#define FDPRESERVE_SUPPORT_RUN_SEED_H_

#include <cstdint>

namespace fdpreserve::analysis {

struct RunSeed {
  std::uint64_t k0;
  std::uint64_t k1;
};

// Mixed from the clock and from addresses that address-space randomisation
// moves (under WebAssembly, which has none, from getentropy()); never the
// same twice in practice, and never affects a verdict.
RunSeed draw_run_seed();

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_RUN_SEED_H_
