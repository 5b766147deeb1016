// Filesystem functions; relative paths resolve against the base directory.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddFilesystemFunctions(hcl::FunctionMap&, const TerraformOptions&) {}

}  // namespace cw::hclfuncs
