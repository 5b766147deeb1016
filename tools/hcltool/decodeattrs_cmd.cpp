// `hcltool decodeattrs --type TYPE_JSON [--vars VARS.json] [--filename NAME] [FILE]`: a body's attributes evaluated and converted, as the oracle prints them.
#include <iostream>
#include <string>
#include <vector>

#include "body_json.h"
#include "command.h"
#include "eval_testfuncs.h"
#include "source_body.h"
#include "value_json.h"

namespace hcltool {

namespace {

constexpr const char* kUsage =
    "usage: hcltool decodeattrs --type TYPE_JSON [--vars VARS.json] [--filename NAME] [FILE]\n";

int run(const std::vector<std::string>& args) {
  std::string typeJson, varsPath, filename = "test.hcl", file;
  size_t i = 0;
  // Flags come before FILE, as for the oracle.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    if ((args[i] == "--type" || args[i] == "--vars" || args[i] == "--filename") &&
        i + 1 < args.size()) {
      (args[i] == "--type" ? typeJson : args[i] == "--vars" ? varsPath : filename) = args[i + 1];
      ++i;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (i < args.size()) file = args[i];
  if (typeJson.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::string error;
  std::optional<nlohmann::json> typeDoc = ParseJsonPreservingNumbers(typeJson, &error);
  if (!typeDoc) {
    std::cerr << "decodeattrs: --type: " << error << "\n";
    return 2;
  }
  auto type = ParseTypeJson(*typeDoc);
  if (!type) {
    std::cerr << "decodeattrs: --type: " << type.error() << "\n";
    return 2;
  }
  cw::hcl::EvalContext ctx;
  // The variable table exists even when empty, so a reference is an
  // "Unknown variable" rather than "Variables not allowed".
  ctx.Variables();
  if (!varsPath.empty()) {
    std::string text;
    if (!ReadInput(varsPath, text)) {
      std::cerr << "decodeattrs: cannot read " << varsPath << "\n";
      return 2;
    }
    if (!AddVariablesFromJson(text, ctx, &error)) {
      std::cerr << "decodeattrs: bad --vars file: " << error << "\n";
      return 2;
    }
  }
  AddDecodeFunctions(ctx);
  std::string src;
  if (!ReadInput(file, src)) {
    std::cerr << "decodeattrs: cannot read " << (file.empty() ? "standard input" : file) << "\n";
    return 2;
  }
  std::optional<SourceBody> source = ParseSourceBody(src, filename, &error);
  if (!source) {
    std::cerr << "decodeattrs: " << error << "\n";
    return 2;
  }
  std::cout << DecodeAttrsToOracleJson(*source->body, source->parse_diags, *type, ctx);
  return 0;
}

const bool registered = RegisterCommand("decodeattrs", run);

}  // namespace

}  // namespace hcltool
