// Terraform's own versions of base functions, and its numeric and collection additions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddTerraformOverrides(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
