// hcltool convert: converts one value entry to a target type, printing what the oracle prints.
#include <iostream>

#include "command.h"
#include "value_json.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << "usage: hcltool convert [FILE]\n";
    return 2;
  }
  std::string input;
  if (!hcltool::ReadInput(args.empty() ? "" : args[0], input)) {
    std::cerr << "hcltool: cannot read input\n";
    return 2;
  }
  std::string out, error;
  const int status = hcltool::ConvertEntryJson(input, out, error);
  if (status != 0) {
    std::cerr << "hcltool: " << error << "\n";
    return status;
  }
  std::cout << out;
  return 0;
}

const bool registered = hcltool::RegisterCommand("convert", Run);

}  // namespace
