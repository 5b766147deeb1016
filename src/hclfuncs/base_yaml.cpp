// yamldecode and yamlencode.
#include "hclfuncs/base_functions.h"

namespace cw::hclfuncs {

void AddBaseYamlFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
