// The pieces the Terraform overrides are assembled from, one file each.
#pragma once

#include "hcl/eval/context.h"

namespace cw::hclfuncs::internal {

// coalesce, index, length, lookup, sum, alltrue, anytrue, matchkeys, one, transpose.
void AddTerraformCollections(hcl::FunctionMap& functions);
// replace with its /regex/ form.
void AddTerraformReplace(hcl::FunctionMap& functions);
// ceil and floor through machine floats and integers.
void AddTerraformRounding(hcl::FunctionMap& functions);
// format, csvdecode, flatten, concat and setproduct as the older library behaves,
// wrapped around the base library's versions when the table has them.
void AddOlderLibraryBehaviours(hcl::FunctionMap& functions);

}  // namespace cw::hclfuncs::internal
