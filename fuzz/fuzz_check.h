// Invariant checks for the fuzz targets. A broken invariant aborts the
// process: libFuzzer then saves the input that did it, and the replay of a
// saved input fails its test.
#ifndef FDPRESERVE_FUZZ_FUZZ_CHECK_H_
#define FDPRESERVE_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

namespace fdpreserve::fuzz {

inline void check(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %s\n", invariant);
  std::abort();
}

}  // namespace fdpreserve::fuzz

#endif  // FDPRESERVE_FUZZ_FUZZ_CHECK_H_
