// VQR_TEST_SANITIZED, defined in a build with AddressSanitizer or ThreadSanitizer (GCC
// names them with __SANITIZE_*__, clang through __has_feature). Their shadow memory
// reserves far more address space than a test's limit on it (ulimit -v) allows, so the
// tests that run under such a limit are left out there.
#ifndef VQR_TESTS_SUPPORT_SANITIZED_H
#define VQR_TESTS_SUPPORT_SANITIZED_H

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VQR_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VQR_TEST_SANITIZED 1
#endif
#endif

#endif  // VQR_TESTS_SUPPORT_SANITIZED_H
