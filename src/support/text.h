// Small text helpers that several modules need.
#pragma once

#include <string_view>

namespace cw {

// True when a and b are equal with ASCII letters compared without case
// (header names, URI schemes, charset and level names); other bytes compare as they are.
bool EqualFoldASCII(std::string_view a, std::string_view b);

}  // namespace cw
