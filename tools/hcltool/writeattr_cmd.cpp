// `hcltool writeattr NAME [FILE]`: one value entry rendered as attribute NAME of a new file.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "hcl/write/file.h"
#include "value_json.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: hcltool writeattr NAME [FILE]\n";
    return 2;
  }
  std::string src;
  if (!hcltool::ReadInput(args.size() > 1 ? args[1] : std::string(), src)) {
    std::cerr << "hcltool writeattr: cannot read input\n";
    return 2;
  }
  // The value system's own JSON reader keeps every number's text (-0 included).
  auto value = hcltool::ParseVarEntryText(src);
  if (!value) {
    std::cerr << "hcltool writeattr: " << value.error() << '\n';
    return 2;
  }
  if (!value->IsWhollyKnown()) {
    std::cerr << "hcltool writeattr: unknown values cannot be written\n";
    return 2;
  }
  cw::hcl::write::File file = cw::hcl::write::NewEmptyFile();
  auto set = file.GetBody().SetAttributeValue(args[0], *value);
  if (!set) {
    std::cerr << "hcltool writeattr: " << set.error() << '\n';
    return 2;
  }
  std::string out = file.Bytes();
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  std::cout.flush();
  return std::cout ? 0 : 2;
}

const bool registered = hcltool::RegisterCommand("writeattr", Run);

}  // namespace
