// `hcltool fmt [FILE]`: the file (or standard input) in the canonical layout, raw bytes.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "hcl/write/format.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << "usage: hcltool fmt [FILE]\n";
    return 2;
  }
  std::string path = args.empty() ? std::string() : args[0];
  std::string src;
  if (!hcltool::ReadInput(path, src)) {
    std::cerr << "hcltool fmt: cannot read " << (path.empty() ? "standard input" : path) << '\n';
    return 2;
  }
  std::string out = cw::hcl::write::Format(src);
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  std::cout.flush();
  return std::cout ? 0 : 2;
}

const bool registered = hcltool::RegisterCommand("fmt", Run);

}  // namespace
