// Hash, bcrypt, UUID and RSA functions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddCryptoFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
