// sensitive, nonsensitive, and the removed or experimental functions.
#include "hclfuncs/families.h"

namespace cw::hclfuncs {

void AddSensitivityFunctions(hcl::FunctionMap&) {}

}  // namespace cw::hclfuncs
