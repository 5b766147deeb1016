// The base library's table: every family's functions under their names.
#include "hclfuncs/base_functions.h"
#include "hclfuncs/library.h"

namespace cw::hclfuncs {

hcl::FunctionMap BaseFunctions() {
  hcl::FunctionMap functions;
  AddBaseNumericFunctions(functions);
  AddBaseStringFunctions(functions);
  AddBaseFormatFunctions(functions);
  AddBaseCollectionFunctions(functions);
  AddBaseSetFunctions(functions);
  AddBaseEncodingFunctions(functions);
  AddBaseYamlFunctions(functions);
  AddBaseDateTimeFunctions(functions);
  AddBaseConversionFunctions(functions);
  return functions;
}

}  // namespace cw::hclfuncs
