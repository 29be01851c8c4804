#pragma once
// Whether this test program is built under AddressSanitizer: GCC says so
// with __SANITIZE_ADDRESS__, clang with __has_feature. For tests that cannot
// run under it (a small address space) or that run on less data there.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CIPHERDESK_CLANG_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef CIPHERDESK_CLANG_ADDRESS_SANITIZER
#define CIPHERDESK_CLANG_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_ADDRESS__) || CIPHERDESK_CLANG_ADDRESS_SANITIZER
#define CIPHERDESK_ADDRESS_SANITIZER 1
#else
#define CIPHERDESK_ADDRESS_SANITIZER 0
#endif
