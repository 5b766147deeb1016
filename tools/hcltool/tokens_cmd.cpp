// `hcltool tokens [--filename NAME] [FILE]`: every token of a configuration file.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "hcl/syntax/lexer.h"
#include "oracle_json.h"

namespace {

// Lexing problems appear only in the diagnostics array; the exit code is 0 whenever the arguments
// and input could be read.
int Run(const std::vector<std::string>& args) {
  std::string filename;
  std::string src;
  if (!hcltool::ReadSourceArgs("tokens", args, filename, src)) return 2;
  auto name = cw::hcl::FileName::Intern(filename);
  cw::hcl::LexResult lexed = cw::hcl::LexConfig(src, name);

  std::string out;
  // This is a rough size estimate to limit reallocation; a 100-byte source reserves 864 bytes.
  out.reserve(src.size() * 8 + 64);
  out += "{\"tokens\":[";
  bool first = true;
  // Tokens are written in the lexer's order, each with its type name, its raw bytes escaped as a
  // JSON string, and its range. Diagnostics follow the token array, the reverse of the layout the
  // parse command uses.
  for (const cw::hcl::Token& t : lexed.tokens) {
    if (!first) out += ',';
    first = false;
    out += "{\"type\":\"";
    out += cw::hcl::TokenTypeName(t.type);
    out += "\",\"bytes\":";
    hcltool::AppendJsonString(out, t.bytes);
    out += ",\"range\":";
    hcltool::AppendRange(out, t.range);
    out += '}';
  }
  out += "],\"diagnostics\":";
  hcltool::AppendDiagnostics(out, lexed.diags);
  out += "}\n";
  std::cout << out;
  return 0;
}

const bool registered = hcltool::RegisterCommand("tokens", Run);

}  // namespace
