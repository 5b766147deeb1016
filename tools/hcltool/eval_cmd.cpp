// hcltool eval [--vars FILE] [--filename NAME] [--functions base|terraform] [--base-dir DIR] [FILE]:
// evaluates one expression with a library function table, printed as the oracle does.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "eval_testfuncs.h"
#include "value_json.h"

namespace hcltool {

namespace {

const char* const kUsage =
    "usage: hcltool eval [--vars FILE] [--filename NAME] [--functions base|terraform] [--base-dir DIR] [FILE]\n";

int run(const std::vector<std::string>& args) {
  std::string varsPath, filename = "test.hcl", file, table = "base", baseDir;
  for (size_t i = 0; i < args.size(); ++i) {
    const bool valued = args[i] == "--vars" || args[i] == "--filename" || args[i] == "--functions" || args[i] == "--base-dir";
    if (valued && i + 1 < args.size()) {
      std::string& slot = args[i] == "--vars" ? varsPath : args[i] == "--filename" ? filename
                          : args[i] == "--functions" ? table : baseDir;
      slot = args[i + 1];
      ++i;
    } else if (!args[i].empty() && args[i][0] == '-' && args[i] != "-") {
      std::cerr << "eval: unknown flag " << args[i] << "\n";
      return 2;
    } else if (file.empty()) {
      file = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (table != "base" && table != "terraform") {
    std::cerr << "eval: --functions must be base or terraform\n" << kUsage;
    return 2;
  }
  cw::hcl::EvalContext ctx;
  // The variable table exists even when empty, so a reference is an
  // "Unknown variable" rather than "Variables not allowed".
  ctx.Variables();
  if (!varsPath.empty()) {
    std::string text, error;
    if (!ReadInput(varsPath, text)) {
      std::cerr << "eval: cannot read " << varsPath << "\n";
      return 2;
    }
    if (!AddVariablesFromJson(text, ctx, &error)) {
      std::cerr << "eval: bad --vars file: " << error << "\n";
      return 2;
    }
  }
  AddFunctions(ctx, table == "base" ? FunctionTable::Base : FunctionTable::Terraform, baseDir);
  std::string src;
  if (!ReadInput(file, src)) {
    std::cerr << "eval: cannot read " << (file.empty() ? "standard input" : file) << "\n";
    return 2;
  }
  std::cout << EvalToOracleJson(src, filename, ctx);
  return 0;
}

const bool registered = RegisterCommand("eval", run);

}  // namespace

}  // namespace hcltool
