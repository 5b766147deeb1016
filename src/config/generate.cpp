// Parsing the generate settings' texts.
#include "config/generate.h"

namespace cw::config {
namespace {

// An empty text gets the generic message instead of being quoted. For example, "keep" with setting
// "if_exists" gives "keep is not a valid value for generate if_exists".
Error unknownSetting(std::string_view text, std::string_view setting) {
  if (text.empty()) return Error::New("Received unknown value for " + std::string(setting));
  return Error::New(std::string(text) + " is not a valid value for generate " + std::string(setting));
}

}  // namespace

// Matching is exact and case-sensitive, so "Skip" or " skip" yields Unknown. Unknown is always
// returned together with an error.
std::pair<GenerateConfigExists, Error> GenerateConfigExistsFromString(std::string_view s) {
  if (s == "error") return {GenerateConfigExists::Error, {}};
  if (s == "skip") return {GenerateConfigExists::Skip, {}};
  if (s == "overwrite") return {GenerateConfigExists::Overwrite, {}};
  if (s == "overwrite_copperwick") return {GenerateConfigExists::OverwriteCopperwick, {}};
  return {GenerateConfigExists::Unknown, unknownSetting(s, "if_exists")};
}

// Uses the same exact match. "error" and "overwrite" are not accepted here and fall through to
// Unknown.
std::pair<GenerateConfigDisabled, Error> GenerateConfigDisabledFromString(std::string_view s) {
  if (s == "skip") return {GenerateConfigDisabled::Skip, {}};
  if (s == "remove") return {GenerateConfigDisabled::Remove, {}};
  if (s == "remove_copperwick") return {GenerateConfigDisabled::RemoveCopperwick, {}};
  return {GenerateConfigDisabled::Unknown, unknownSetting(s, "if_disabled")};
}

}  // namespace cw::config
