#include "testing/failing_allocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
long g_allocations_before_failure = -1;  // negative: disarmed
}  // namespace

namespace fdpreserve::failing_allocator {

void fail_after(long allocations) { g_allocations_before_failure = allocations; }

bool disarm() {
  const bool unreached = g_allocations_before_failure >= 0;
  g_allocations_before_failure = -1;
  return unreached;
}

}  // namespace fdpreserve::failing_allocator

// The other forms (nothrow, aligned) of libstdc++ forward to these or to
// malloc's family, so replacing these four pairs covers every allocation.
void* operator new(std::size_t size) {
  if (g_allocations_before_failure >= 0 && g_allocations_before_failure-- == 0) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
