// Identity and Access Management: the account's aliases.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "aws/client_config.h"
#include "support/error.h"

namespace cw::aws {

// ListAccountAliases: the aliases in the service's order (an account has at
// most one today); empty when it has none.
std::pair<std::vector<std::string>, Error> ListAccountAliases(const ClientConfig& config);

}  // namespace cw::aws
