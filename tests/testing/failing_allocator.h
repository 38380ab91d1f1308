// A failing allocator for a whole test executable: linking
// failing_allocator.cpp replaces the global operator new and delete. Armed,
// it throws std::bad_alloc from one chosen allocation, as a system out of
// memory does; disarmed, every allocation is malloc's.
#ifndef FDPRESERVE_TESTS_TESTING_FAILING_ALLOCATOR_H_
#define FDPRESERVE_TESTS_TESTING_FAILING_ALLOCATOR_H_

namespace fdpreserve::failing_allocator {

// Makes the allocation after `allocations` more succeeded ones fail, once.
void fail_after(long allocations);

// Disarms the allocator. Returns false when the chosen allocation has failed,
// true when it was never reached.
bool disarm();

}  // namespace fdpreserve::failing_allocator

#endif  // FDPRESERVE_TESTS_TESTING_FAILING_ALLOCATOR_H_
