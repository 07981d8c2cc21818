// TAVRIK_TEST_ASAN is defined when the test is built with AddressSanitizer (clang or g++), whose
// allocator and address-space reservations some tests must allow for.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIK_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(TAVRIK_TEST_ASAN)
#define TAVRIK_TEST_ASAN 1
#endif
