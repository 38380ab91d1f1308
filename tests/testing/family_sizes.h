// The sizes at which the tests take members of the benchmark families, in
// one place: a test that sweeps the families takes its sizes from here, and
// so does a family or a test added later.
#ifndef FDPRESERVE_TESTS_TESTING_FAMILY_SIZES_H_
#define FDPRESERVE_TESTS_TESTING_FAMILY_SIZES_H_

#include <algorithm>
#include <cstddef>

#include "testing/sanitizers.h"

namespace fdpreserve::testing_support {

#if defined(FDPRESERVE_UNDER_ASAN) || defined(FDPRESERVE_UNDER_TSAN)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// The sweep of small members, compared with the literal test at every size
// from the first to the last, in every build. The engine's work changes
// kind (searches, learned rules, groups, kept reached sets, proven lines)
// at sizes from 4 to 14 in one family or another, with the default limits
// and with searches cut short, so no size of the sweep is left out under
// the sanitizers either: their tests cross each change on both sides.
inline constexpr std::size_t kFirstSmallMember = 3;
inline constexpr std::size_t kLastSmallMember = 14;

// A member taken far past the sweep, where accounts cite other lines and
// rules: `size` in a plain build; under the sanitizers, which run 5 to 10
// times slower, kSanitizedPercent of it, but never below the last size of
// the sweep. The tests that take such members check that they still see
// what they look for.
inline constexpr std::size_t kSanitizedPercent = 60;
constexpr std::size_t large_member_size(std::size_t size) {
  if (!kUnderSanitizer) return size;
  return std::max(kLastSmallMember, size * kSanitizedPercent / 100);
}

}  // namespace fdpreserve::testing_support

#endif  // FDPRESERVE_TESTS_TESTING_FAMILY_SIZES_H_
