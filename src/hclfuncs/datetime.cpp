// timestamp.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddDateTimeFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
