// Draining a container into the engine without holding its memory as well.
#ifndef FDPRESERVE_SUPPORT_RETURNED_MEMORY_H_
#define FDPRESERVE_SUPPORT_RETURNED_MEMORY_H_

#include <cstddef>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fdpreserve::analysis {

// A drained container frees many small blocks spread over the heap, in its
// own order rather than the order they were allocated in, so few of them
// merge into space that the engine's large arrays could reuse: the pages
// they leave wholly free go back to the system instead.
inline void return_freed_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// From here on, large blocks (the engine's arrays) are mapped on their own
// and unmapped when freed. glibc would otherwise carve them from the heap
// once its adaptive threshold has risen past their size, as it does with
// every large block freed (up to 32 MB): a freed array then stays in the
// process as a hole that only smaller blocks can use. Setting the threshold
// ends the adaptation.
inline void map_large_blocks_apart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// Drains `container` into `take`, returning the freed pages after every
// eighth of it, so that the memory held never reaches the container's and
// the rows built from it together. A container of few elements holds
// little, in blocks that the next allocations reuse: for it this would only
// cost passes over the freed blocks.
template <typename Container, typename Take>
void drain_returning_memory(Container& container, Take take) {
  constexpr std::size_t kFewElements = 65536;
  if (container.size() < kFewElements) {
    container.drain(std::move(take));
    return;
  }
  map_large_blocks_apart();
  const std::size_t step = container.size() / 8;
  std::size_t taken = 0;
  container.drain([&](auto&& element) {
    take(std::move(element));
    if (++taken % step == 0) return_freed_memory();
  });
  return_freed_memory();
}

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_SUPPORT_RETURNED_MEMORY_H_
