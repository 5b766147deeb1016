// `hcltool parsejson [--filename NAME] [FILE]`: the diagnostics of parsing a JSON-syntax file.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "hcl/json/parser.h"
#include "oracle_json.h"

namespace {

int run(const std::vector<std::string>& args) {
  std::string filename;
  std::string src;
  if (!hcltool::ReadSourceArgs("parsejson", args, filename, src)) return 2;
  // This subcommand's default name marks the JSON syntax.
  if (std::find(args.begin(), args.end(), "--filename") == args.end()) filename = "test.hcl.json";
  const cw::hcl::json::File file = cw::hcl::json::ParseFile(src, filename);
  std::string out = "{\"diagnostics\":";
  hcltool::AppendDiagnostics(out, file.diags);
  out += "}\n";
  std::cout << out;
  return 0;
}

const bool registered = hcltool::RegisterCommand("parsejson", run);

}  // namespace
