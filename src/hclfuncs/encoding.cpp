// base64, gzip, URL and text-encoding functions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddEncodingFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
