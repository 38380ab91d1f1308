// Dense ids for the attribute names of one run.
#ifndef FDPRESERVE_ANALYSIS_NAME_IDS_H_
#define FDPRESERVE_ANALYSIS_NAME_IDS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/id_rows.h"
#include "analysis/run_seed.h"

namespace fdpreserve::analysis {

// SipHash-1-3 of `bytes` under the key `seed`: without the key, no set of
// names can be chosen to share a value.
std::uint64_t keyed_hash(std::string_view bytes, const RunSeed& seed);

// Ids in order of first sight, in an open addressing table over views of the
// names (the names must outlive it), which costs far less memory than a
// node per name.
class NameIds {
 public:
  explicit NameIds(RunSeed seed) : seed_(seed) {}

  Id intern(std::string_view name);
  Id find(std::string_view name) const;
  std::size_t size() const { return names_.size(); }
  std::string_view name(Id id) const { return names_[id]; }

 private:
  std::size_t probe(std::string_view name, std::uint64_t hash) const;
  void grow();

  RunSeed seed_;
  std::vector<Id> slots_;
  std::vector<std::uint64_t> hashes_;  // per id, so that growing rehashes no name
  std::vector<std::string_view> names_;
};

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ANALYSIS_NAME_IDS_H_
