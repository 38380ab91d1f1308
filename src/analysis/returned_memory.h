// Draining a container into the engine without holding its memory as well.
#ifndef FDPRESERVE_ANALYSIS_RETURNED_MEMORY_H_
#define FDPRESERVE_ANALYSIS_RETURNED_MEMORY_H_

#include <algorithm>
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

// Drains `container` into `take`, returning the freed pages after every
// eighth of it (at least every kStep elements apart), so that the memory
// held never reaches the container's and the rows built from it together.
template <typename Container, typename Take>
void drain_returning_memory(Container& container, Take take) {
  constexpr std::size_t kStep = 4096;
  const std::size_t step = std::max(container.size() / 8, kStep);
  std::size_t taken = 0;
  container.drain([&](auto&& element) {
    take(std::move(element));
    if (++taken % step == 0) return_freed_memory();
  });
  return_freed_memory();
}

}  // namespace fdpreserve::analysis

#endif  // FDPRESERVE_ANALYSIS_RETURNED_MEMORY_H_
