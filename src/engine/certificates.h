// Certificates: what the engine proves of each unit without a search.
#ifndef FDPRESERVE_ENGINE_CERTIFICATES_H_
#define FDPRESERVE_ENGINE_CERTIFICATES_H_

#include <cstddef>
#include <span>
#include <vector>

#include "support/id_rows.h"

namespace fdpreserve::analysis {

// The state of one name of a unit's right side.
inline constexpr char kOpen = 0;    // not settled yet: a search decides
inline constexpr char kProven = 1;  // in the reached set of the left side
inline constexpr char kLost = 2;    // not in it

// Per value of the units' right sides, in the order of `right`'s values.
struct Certificates {
  std::vector<char> proven;  // kOpen, kProven or kLost
  // Only with `with_sources`: proven by a certificate, and by which
  // sub-scheme holding the left side and the name (kNoId for the others).
  std::vector<char> certified;
  std::vector<Id> certificate_scheme;
  bool all_possible = true;  // no name was found lost
};

// What the engine knows of the sub-schemes for the certificates.
struct CertificateInput {
  const Rows& left;             // unit -> its left side, ascending
  const Rows& right;            // unit -> its united right sides, ascending
  const Rows& scheme_names;     // sub-scheme -> its names, ascending
  const Rows& schemes_of_name;  // name -> the sub-schemes that hold it
  std::span<const char> free;   // name -> in K0 and in some sub-scheme
  std::size_t covering_scan;    // sub-schemes of the rarest left name scanned
};

// A name y of the unit with left side X is proven when y ∈ X; when some
// sub-scheme holds y and y is free or X is empty; or when one sub-scheme,
// among the first `covering_scan` of X's rarest name, holds X ∪ {y}; when
// that scan stopped short, also among those of y when y is in fewer, at
// most `covering_scan` of them per unit in all. A name
// that no sub-scheme holds and X lacks is lost. With `stop_at_lost`, the
// units after the first with a lost name are left open.
Certificates certify(const CertificateInput& input, bool with_sources, bool stop_at_lost);

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ENGINE_CERTIFICATES_H_
