// Character sets by IANA name or alias, and conversion between them and UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw::hclfuncs {

struct Charset {
  // The IANA registry's name ("ISO_8859-1:1987", "US-ASCII", "UTF-16LE").
  std::string_view canonical;
  // The converter's name for it; empty for the UTF forms handled directly.
  std::string_view converter;
};

// The charset for an IANA name or alias (case-insensitive); nullopt for
// names that are unknown or not supported (e.g. "UTF-32", "UTF-7", "utf8").
std::optional<Charset> LookupCharset(std::string_view name);

// UTF-8 text encoded in `charset`; nullopt when a character has no encoding there.
std::optional<std::string> EncodeCharset(const Charset& charset, std::string_view utf8);

// Bytes in `charset` decoded to UTF-8; nullopt when they are not valid in it
// or decode to the replacement character.
std::optional<std::string> DecodeCharset(const Charset& charset, std::string_view bytes);

}  // namespace cw::hclfuncs
