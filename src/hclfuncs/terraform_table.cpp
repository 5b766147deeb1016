// Terraform 0.15's function table: the base library, then Terraform's versions and additions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

hcl::FunctionMap TerraformFunctions(const TerraformOptions& options) {
  hcl::FunctionMap functions = BaseFunctions();
  AddTerraformOverrides(functions);
  AddEncodingFunctions(functions);
  AddCryptoFunctions(functions);
  AddNetworkFunctions(functions);
  AddSensitivityFunctions(functions);
  AddFilesystemFunctions(functions, options);
  AddDateTimeFunctions(functions);
  return functions;
}

}  // namespace cw::hclfuncs
