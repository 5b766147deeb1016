// The families the Terraform table is assembled from; each file adds its own functions.
#pragma once

#include "hcl/eval/context.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs {

// Terraform's own versions of base functions (coalesce, index, length,
// lookup, replace, sum, the to* conversions, ...) and the collection and
// numeric functions only Terraform has.
void AddTerraformOverrides(hcl::FunctionMap& functions);
// base64, gzip, URL and text encodings.
void AddEncodingFunctions(hcl::FunctionMap& functions);
// Hashes, bcrypt, UUIDs, rsadecrypt.
void AddCryptoFunctions(hcl::FunctionMap& functions);
// cidrhost, cidrnetmask, cidrsubnet, cidrsubnets.
void AddNetworkFunctions(hcl::FunctionMap& functions);
// sensitive, nonsensitive, and the removed or experimental functions that
// only fail (list, map, defaults).
void AddSensitivityFunctions(hcl::FunctionMap& functions);
// file, fileexists, fileset, filebase64, templatefile, the file hashes,
// abspath, dirname, basename, pathexpand: relative paths resolve against
// options.base_dir.
void AddFilesystemFunctions(hcl::FunctionMap& functions, const TerraformOptions& options);
// timestamp (formatdate and timeadd are in the base library).
void AddDateTimeFunctions(hcl::FunctionMap& functions);

}  // namespace cw::hclfuncs
