// The keyed hash of the run's tables, and the seed drawn once per run that
// keys it, so that no input can be prepared to make their probes collide.
#ifndef FDPRESERVE_SUPPORT_RUN_SEED_H_
#define FDPRESERVE_SUPPORT_RUN_SEED_H_

#include <cstdint>
#include <string_view>

namespace fdpreserve::analysis {

struct RunSeed {
  std::uint64_t k0;
  std::uint64_t k1;
  // The bits of a hash that the tables keep (IdTable): all of them, unless
  // a test narrows them (narrow_table_hashes).
  std::uint64_t table_mask = ~std::uint64_t{0};
};

// Mixed from the clock and from addresses that address-space randomisation
// moves (under WebAssembly, which has none, from getentropy()); never the
// same twice in practice, and never affects a verdict.
RunSeed draw_run_seed();

// SipHash-1-3 of `bytes` under the key `seed`: without the key, no set of
// names can be chosen to share a value.
std::uint64_t keyed_hash(std::string_view bytes, const RunSeed& seed);

// For tests: the seeds drawn from now on keep only the top `bits` bits of
// the tables' hashes (64 restores them all), so that many keys share a hash
// and a table that compared hashes in place of keys would merge them. A
// verdict, a report or a warning never depends on it.
void narrow_table_hashes(unsigned bits);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_RUN_SEED_H_
