// IP network functions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddNetworkFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
