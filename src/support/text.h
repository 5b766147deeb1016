// Small text helpers that several modules need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cw {

// True when a and b are equal with ASCII letters compared without case
// (header names, URI schemes, charset and level names); other bytes compare as they are.
bool EqualFoldASCII(std::string_view a, std::string_view b);

// Printable as quoted messages treat it: letters, marks, numbers,
// punctuation, symbols and the plain blank. Other spaces, controls, format
// characters, surrogates, private use and unassigned code points are not.
bool IsPrintable(int32_t cp);

// Appends code point `cp` encoded as UTF-8 (one to four bytes; the caller
// passes a valid code point).
void AppendUTF8(std::string& out, uint32_t cp);

}  // namespace cw
