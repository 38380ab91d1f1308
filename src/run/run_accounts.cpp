#include "run/run_accounts.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "support/returned_memory.h"

namespace fdpreserve {

namespace {

// The places in `entries` in the order of their container: by the key of
// the container first, which decides most comparisons without reading the
// sets.
template <typename Element>
std::vector<analysis::Id> container_order(const std::vector<Element>& entries) {
  std::vector<std::pair<std::uint64_t, analysis::Id>> keyed;
  keyed.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    keyed.emplace_back(SetOrderKey::of(entries[i]), static_cast<analysis::Id>(i));
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return entries[a.second] < entries[b.second];
  });
  std::vector<analysis::Id> order;
  order.reserve(keyed.size());
  for (const auto& [key, place] : keyed) order.push_back(place);
  return order;
}

}  // namespace

// The containers that the engine reads, filled in their own order, which
// packs their leaves; and per position, the first line of its entry.
struct RunAccounts::Sorted {
  Decomposition decomposition;
  DependencyTable table;
  std::vector<analysis::Id> scheme_positions;
  std::vector<analysis::Id> dependency_positions;

  Sorted(std::vector<AttributeSet>&& schemes, std::vector<Dependency>&& dependencies) {
    scheme_positions.resize(schemes.size());
    {
      const std::vector<analysis::Id> order = container_order(schemes);
      for (std::size_t position = 0; position < order.size(); ++position) {
        scheme_positions[order[position]] = static_cast<analysis::Id>(position);
        decomposition.insert(std::move(schemes[order[position]]));
      }
      std::vector<AttributeSet>().swap(schemes);
    }
    dependency_positions.resize(dependencies.size());
    {
      const std::vector<analysis::Id> order = container_order(dependencies);
      for (std::size_t position = 0; position < order.size(); ++position) {
        dependency_positions[order[position]] = static_cast<analysis::Id>(position);
        table.insert(std::move(dependencies[order[position]]));
      }
      std::vector<Dependency>().swap(dependencies);
    }
    // The entries' vectors and the lines' text were freed in many blocks,
    // some on the intake thread: their pages go back before the engine runs.
    analysis::return_freed_memory();
  }
};

RunAccounts::RunAccounts(std::vector<AttributeSet>&& schemes,
                         std::vector<Dependency>&& dependencies, const InputLines& lines)
    : RunAccounts(Sorted(std::move(schemes), std::move(dependencies)), lines) {}

// Each position's first line is found once the engine is done, and its
// memory free.
RunAccounts::RunAccounts(Sorted&& sorted, const InputLines& lines)
    : dependency_positions_(std::move(sorted.dependency_positions)),
      explanation_(analysis::explain(std::move(sorted.decomposition), std::move(sorted.table))) {
  for (std::size_t i = 0; i < explanation_.dependency_count(); ++i) {
    if (!explanation_.preserved(i)) verdict_ = Verdict::not_preserved;
  }
  const std::vector<analysis::Id> scheme_positions = std::move(sorted.scheme_positions);
  scheme_lines_.resize(scheme_positions.size());
  dependency_lines_.resize(dependency_positions_.size());
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const LineRecord record = lines[number];
    if (record.first_line != number) continue;
    if (record.kind == LineKind::scheme) scheme_lines_[scheme_positions[record.entry]] = number;
    if (record.kind == LineKind::dependency)
      dependency_lines_[dependency_positions_[record.entry]] = number;
  }
}

}  // namespace fdpreserve
