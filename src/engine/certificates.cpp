#include "engine/certificates.h"

#include <algorithm>

namespace fdpreserve::analysis {

namespace {

bool scheme_holds(const Rows& scheme_names, Id scheme, Id name) {
  const auto row = scheme_names[scheme];
  return std::binary_search(row.begin(), row.end(), name);
}

// Sub-schemes that hold the whole left side, among those of its rarest
// name; the scan is capped, which only makes the certificate rarer. Returns
// how many sub-schemes that rarest name is in.
std::size_t find_covering_schemes(const CertificateInput& input, std::span<const Id> left,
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
  return candidates.size();
}

// A sub-scheme that holds `name` and the whole left side, among those of
// `name` when it is in fewer sub-schemes than the rarest name of the left
// side: at most `scans` of them are read, and `scans` counts them down.
Id covering_of_name(const CertificateInput& input, std::span<const Id> left, Id name,
                    std::size_t& scans) {
  for (Id scheme : input.schemes_of_name[name]) {
    if (scans == 0) return kNoId;
    --scans;
    if (input.scheme_names[scheme].size() <= left.size()) continue;
    if (std::all_of(left.begin(), left.end(),
                    [&](Id other) { return scheme_holds(input.scheme_names, scheme, other); }))
      return scheme;
  }
  return kNoId;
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
    std::size_t rarest_count = 0;  // sub-schemes of the left side's rarest name
    // Reads of the sub-schemes of the right side's rarer names, per unit.
    std::size_t scans = input.covering_scan;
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
          rarest_count = find_covering_schemes(input, left, covering);
          covering_known = true;
        }
        const auto found = std::find_if(covering.begin(), covering.end(), [&](Id scheme) {
          return scheme_holds(input.scheme_names, scheme, name);
        });
        Id scheme = found != covering.end() ? *found : kNoId;
        // The scan of the left side's rarest name may have stopped short of
        // a sub-scheme that a rarer name on the right leads to.
        if (scheme == kNoId && rarest_count > input.covering_scan &&
            input.schemes_of_name[name].size() < rarest_count)
          scheme = covering_of_name(input, left, name, scans);
        if (scheme != kNoId) {
          state = kProven;
          if (with_sources) result.certificate_scheme[value] = scheme;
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
