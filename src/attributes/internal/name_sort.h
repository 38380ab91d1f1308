// Sorting the names of one long comma list before they go into a set.
#ifndef FDPRESERVE_ATTRIBUTES_INTERNAL_NAME_SORT_H_
#define FDPRESERVE_ATTRIBUTES_INTERNAL_NAME_SORT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace fdpreserve {

// Sorts the names in unsigned byte order (a name before every longer name it
// begins, the empty name first) and moves one of each distinct name, in that
// order, to the front. Returns how many distinct names there are; the rest of
// the span is left in an unspecified order.
//
// Takes time in proportion to the bytes that tell the names apart plus
// n log n, however long a prefix the names share.
// `keys` is scratch space, kept by the caller so that batch after batch
// reuses it.
//
// Of `split_size` names or more, part of the work may go to a second thread
// for the time of the call; if none can be started, the caller's thread
// does it all.
inline constexpr std::size_t kSortSplitSize = std::size_t{1} << 16;
std::size_t sort_unique_names(std::span<std::string_view> names, std::vector<std::uint64_t>& keys,
                              std::size_t split_size = kSortSplitSize);

// A hint that the byte at `address` will be read soon: names sorted out of
// their input order lie all over memory, and asking for a few ahead overlaps
// the waits for them.
inline void prefetch([[maybe_unused]] const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#endif
}

}  // namespace fdpreserve

#endif  // FDPRESERVE_ATTRIBUTES_INTERNAL_NAME_SORT_H_
