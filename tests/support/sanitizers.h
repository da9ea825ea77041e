// Whether this build runs under AddressSanitizer and UndefinedBehaviorSanitizer
// (make sanitize, make fuzz). Their runtimes open descriptors of their own as
// they go (reports, type checks, symbols): a test that leaves a process no
// free descriptor would break the sanitizers rather than test the program,
// so such tests skip under them.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ZENOBRA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENOBRA_SANITIZED 1
#endif
#endif

constexpr bool kUnderSanitizers =
#ifdef ZENOBRA_SANITIZED
    true;
#else
    false;
#endif

#define ZENOBRA_SKIP_UNDER_SANITIZERS_FOR_DESCRIPTORS() \
  if (kUnderSanitizers) GTEST_SKIP() << "the sanitizers need free descriptors of their own"
