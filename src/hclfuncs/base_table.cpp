// The base library's table.
#include "hclfuncs/library.h"

namespace cw::hclfuncs {

hcl::FunctionMap BaseFunctions() { return {}; }

}  // namespace cw::hclfuncs
