// Size bounds the base library applies where the reference would run out of memory or time.
#pragma once

#include <cstddef>
#include <string>

namespace cw::hclfuncs {

// The largest string a function builds (64 MiB). Beyond it the call fails
// instead of allocating: the reference would try, for gigabytes.
inline constexpr size_t kMaxResultBytes = size_t{64} << 20;

// The largest collection a function builds (elements).
inline constexpr size_t kMaxResultElements = size_t{1} << 22;

inline std::string TooLargeMessage() {
  return "the result would be larger than 64 MiB";
}

}  // namespace cw::hclfuncs
