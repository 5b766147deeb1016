// Files a unit asks to have generated: the record, the if_exists / if_disabled settings and their parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.h"

namespace cw::config {

enum class GenerateConfigExists { Error = 0, Skip = 1, Overwrite = 2, OverwriteCopperwick = 3, Unknown = 4 };
enum class GenerateConfigDisabled { Skip = 0, Remove = 1, RemoveCopperwick = 2, Unknown = 3 };

// "error", "skip", "overwrite", "overwrite_copperwick"; anything else is
// Unknown with "<text> is not a valid value for generate if_exists" ("Received
// unknown value for if_exists" for an empty text).
std::pair<GenerateConfigExists, Error> GenerateConfigExistsFromString(std::string_view s);
// "skip", "remove", "remove_copperwick"; the same rule for if_disabled.
std::pair<GenerateConfigDisabled, Error> GenerateConfigDisabledFromString(std::string_view s);

struct GenerateConfig {
  std::optional<bool> HclFmt;
  std::string Path;
  std::string IfExistsStr;
  std::string IfDisabledStr = "skip";
  std::string CommentPrefix = "# ";
  std::string Contents;
  GenerateConfigExists IfExists = GenerateConfigExists::Error;
  GenerateConfigDisabled IfDisabled = GenerateConfigDisabled::Skip;
  bool DisableSignature = false;
  bool Disable = false;
};

}  // namespace cw::config
