// Whether the test is built with AddressSanitizer, whose reserved address
// space and threads some real-process tests cannot live with, or with
// ThreadSanitizer.
#ifndef FDPRESERVE_TESTS_TESTING_SANITIZERS_H_
#define FDPRESERVE_TESTS_TESTING_SANITIZERS_H_

#if defined(__SANITIZE_ADDRESS__)
#define FDPRESERVE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FDPRESERVE_UNDER_ASAN 1
#endif
#endif

// ThreadSanitizer holds a signal back while its thread is blocked in a
// write, until the write returns.
#if defined(__SANITIZE_THREAD__)
#define FDPRESERVE_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FDPRESERVE_UNDER_TSAN 1
#endif
#endif

#endif  // FDPRESERVE_TESTS_TESTING_SANITIZERS_H_
