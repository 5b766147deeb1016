// Small text helpers that several modules need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// True when a and b are equal with ASCII letters compared without case
// (header names, URI schemes, charset and level names); other bytes compare as they are.
bool EqualFoldASCII(std::string_view a, std::string_view b);

// Appends code point `cp` encoded as UTF-8 (one to four bytes; the caller
// passes a valid code point).
void AppendUTF8(std::string& out, uint32_t cp);

}  // namespace cw
