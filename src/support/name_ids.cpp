/*
 * Gives each distinct name one id: a probe finds the known id, or the empty slot where the copied
 * name is entered.
 */
#include "support/name_ids.h"

#include <limits>
#include <new>

namespace fdpreserve::analysis {

Id NameIds::intern(std::string_view name) {
  // Must precede the probe, as growing would move the slot it finds.
  table_.reserve_more(1);
  return intern_hashed(name, table_.hash(name));
}

Id NameIds::intern_hashed(std::string_view name, std::uint64_t hash) {
  const std::size_t slot = probe(name, hash);
  if (const Id id = table_[slot]; id != kNoId) return id;
  // Checked before anything is changed, so a throw here leaves the names as they were.
  if (name.size() > std::numeric_limits<std::uint32_t>::max() - bytes_.size())
    throw std::bad_alloc();
  bytes_.append(name);
  starts_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  return table_.add(slot, hash);
}

Id NameIds::find(std::string_view name) const {
  return table_.empty() ? kNoId : table_[probe(name, table_.hash(name))];
}

}  // namespace fdpreserve::analysis
