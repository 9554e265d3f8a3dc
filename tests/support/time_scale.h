// Sanitized builds run several times slower. Where a test gives the program a window of real
// time (a process killed after a while, a server answer held back while the screen shows), it
// stretches that window by this factor, so that the program gets as far there as elsewhere.
#pragma once

namespace test_timing {

#ifdef __SANITIZE_ADDRESS__
inline constexpr int kSlowdown = 6;
#else
inline constexpr int kSlowdown = 1;
#endif

}  // namespace test_timing
