// Whether this test program runs under AddressSanitizer: long loops scale
// themselves down there rather than stretch CI.
#pragma once

namespace testcommon {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

} // namespace testcommon
