#include "engine/certificates.h"

#include <algorithm>

namespace fdpreserve::analysis {

namespace {

bool scheme_holds(const Rows& scheme_names, Id scheme, Id name) {
  const auto row = scheme_names[scheme];
  return std::binary_search(row.begin(), row.end(), name);
}

// Sub-schemes that hold the whole left side, among those of its rarest
// name; the scan is capped, which only makes the certificate rarer.
void find_covering_schemes(const CertificateInput& input, std::span<const Id> left,
                           std::vector<Id>& covering) {
  covering.clear();
  Id rarest = left.front();
  for (Id name : left) {
    if (input.schemes_of_name[name].size() < input.schemes_of_name[rarest].size()) rarest = name;
  }
  const auto candidates = input.schemes_of_name[rarest];
  for (std::size_t i = 0; i < candidates.size() && i < input.covering_scan; ++i) {
    const Id scheme = candidates[i];
    if (std::all_of(left.begin(), left.end(),
                    [&](Id name) { return scheme_holds(input.scheme_names, scheme, name); }))
      covering.push_back(scheme);
  }
}

}  // namespace

Certificates certify(const CertificateInput& input, bool with_sources, bool stop_at_lost) {
  Certificates result;
  const std::size_t values = input.right.value_count();
  result.proven.assign(values, kOpen);
  if (with_sources) {
    result.certified.assign(values, 0);
    result.certificate_scheme.assign(values, kNoId);
  }
  std::vector<Id> covering;
  for (Id unit = 0; unit < input.left.size(); ++unit) {
    const auto left = input.left[unit];
    const auto right = input.right[unit];
    bool all_possible = true;
    bool covering_known = false;
    for (std::size_t i = 0; i < right.size(); ++i) {
      const Id name = right[i];
      const std::size_t value = input.right.offset(unit) + i;
      char& state = result.proven[value];
      if (std::binary_search(left.begin(), left.end(), name)) {
        state = kProven;
      } else if (input.schemes_of_name[name].empty()) {
        state = kLost;  // only sub-schemes add names to R
        all_possible = false;
      } else if (input.free[name] || left.empty()) {
        state = kProven;  // {} -> name is enforced by a sub-scheme that holds it
      } else {
        if (!covering_known) {
          find_covering_schemes(input, left, covering);
          covering_known = true;
        }
        const auto found = std::find_if(covering.begin(), covering.end(), [&](Id scheme) {
          return scheme_holds(input.scheme_names, scheme, name);
        });
        if (found != covering.end()) {
          state = kProven;
          if (with_sources) result.certificate_scheme[value] = *found;
        }
      }
      if (with_sources && state == kProven) result.certified[value] = 1;
    }
    if (!all_possible) {
      result.all_possible = false;
      if (stop_at_lost) break;
    }
  }
  return result;
}

}  // namespace fdpreserve::analysis
