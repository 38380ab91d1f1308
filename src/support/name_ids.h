// Dense ids for the attribute names of one run.
#ifndef FDPRESERVE_SUPPORT_NAME_IDS_H_
#define FDPRESERVE_SUPPORT_NAME_IDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/id_rows.h"
#include "support/open_table.h"
#include "support/run_seed.h"

namespace fdpreserve::analysis {

// Ids in order of first sight, in the table of ids (IdTable) over a copy of
// the names' bytes, back to back: the names need not outlive it, so the
// sets they came from can be freed, and a name costs its bytes and a few
// words rather than a view and a node.
class NameIds {
 public:
  explicit NameIds(RunSeed seed) : table_(seed) {}

  Id intern(std::string_view name);
  Id find(std::string_view name) const;
  // The same for every name of `names`, appended to `ids` (find leaves out
  // the names it does not hold): the slots of several names are asked for
  // before the first is probed, so that their waits for memory overlap.
  template <typename Names>
  void intern_all(const Names& names, std::vector<Id>& ids);
  template <typename Names>
  void find_all(const Names& names, std::vector<Id>& ids) const;
  std::size_t size() const { return table_.size(); }
  std::string_view name(Id id) const {
    return {bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]};
  }

 private:
  std::size_t probe(std::string_view name, std::uint64_t hash) const {
    return table_.probe(hash, [&](Id id) { return this->name(id) == name; });
  }
  Id intern_hashed(std::string_view name, std::uint64_t hash);

  IdTable table_;
  // Name id is bytes_[starts_[id], starts_[id + 1]); at most 4 GiB of
  // distinct name bytes fit, beyond that interning fails as when memory
  // runs out.
  std::vector<std::uint32_t> starts_{0};
  std::string bytes_;
  // Calls before(n) with the count of each group of up to kAhead names,
  // then, once the slots of the whole group are asked for, take(name, hash)
  // for each of them in order.
  static constexpr std::size_t kAhead = 8;
  template <typename Names, typename Before, typename Take>
  void in_groups(const Names& names, Before before, Take take) const {
    std::uint64_t hashes[kAhead];
    std::string_view views[kAhead];
    auto it = names.begin();
    const auto end = names.end();
    while (it != end) {
      std::size_t n = 0;
      for (; n < kAhead && it != end; ++n, ++it) views[n] = *it;
      before(n);
      for (std::size_t i = 0; i < n; ++i) {
        hashes[i] = table_.hash(views[i]);
        table_.prefetch(hashes[i]);
      }
      for (std::size_t i = 0; i < n; ++i) take(views[i], hashes[i]);
    }
  }
};

template <typename Names>
void NameIds::intern_all(const Names& names, std::vector<Id>& ids) {
  in_groups(
      names, [this](std::size_t n) { table_.reserve_more(n); },
      [&](std::string_view name, std::uint64_t hash) { ids.push_back(intern_hashed(name, hash)); });
}

template <typename Names>
void NameIds::find_all(const Names& names, std::vector<Id>& ids) const {
  if (table_.empty()) return;
  in_groups(
      names, [](std::size_t) {},
      [&](std::string_view name, std::uint64_t hash) {
        if (const Id id = table_[probe(name, hash)]; id != kNoId) ids.push_back(id);
      });
}

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_NAME_IDS_H_
