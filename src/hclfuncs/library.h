// The function tables an HCL evaluation context takes its functions from.
#pragma once

#include <string>

#include "hcl/eval/context.h"

namespace cw::hclfuncs {

// The base library: exactly the functions of the reference HCL library's
// standard set (numeric, string, collection, JSON/YAML/CSV decoding, date
// arithmetic, the to* conversions, try and can), with its semantics.
hcl::FunctionMap BaseFunctions();

struct TerraformOptions {
  // The directory that relative paths of the file functions resolve
  // against. Empty: the process's working directory.
  std::string base_dir;
};

// Terraform 0.15's table: the base library with Terraform's own versions of
// some functions, plus the encoding, filesystem, date, hash and crypto, IP
// network and sensitivity functions.
hcl::FunctionMap TerraformFunctions(const TerraformOptions& options);

}  // namespace cw::hclfuncs
