// Recombining a secret split with Shamir's scheme over GF(2^8), in the share layout key groups use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/error.h"

namespace cw::sops {

// Each share is the secret's length of polynomial values followed by one
// byte, the share's x coordinate (never zero). Needs at least two shares
// of the same length with distinct coordinates; the result is the
// polynomials' values at zero. Too few shares give a wrong secret, which
// the file's MAC then refuses.
std::pair<std::string, Error> CombineShares(const std::vector<std::string>& shares);

}  // namespace cw::sops
