// `hcltool content --schema SCHEMA.json [--partial] [--filename NAME] [FILE]`: a body read against a schema, as the oracle prints it.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "body_json.h"
#include "source_body.h"

namespace hcltool {

namespace {

constexpr const char* kUsage =
    "usage: hcltool content --schema SCHEMA.json [--partial] [--filename NAME] [FILE]\n";

int run(const std::vector<std::string>& args) {
  std::string schemaPath, filename = "test.hcl", file;
  bool partial = false;
  size_t i = 0;
  // Flags come before FILE, as for the oracle.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    if (args[i] == "--partial") {
      partial = true;
    } else if ((args[i] == "--schema" || args[i] == "--filename") && i + 1 < args.size()) {
      (args[i] == "--schema" ? schemaPath : filename) = args[i + 1];
      ++i;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  // Only one FILE is read; any later arguments are left unread.
  if (i < args.size()) file = args[i];
  if (schemaPath.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::string schemaText, src, error;
  if (!ReadInput(schemaPath, schemaText)) {
    std::cerr << "content: cannot read " << schemaPath << "\n";
    return 2;
  }
  // The schema is read and checked before the source, so a bad schema exits before standard input
  // is consumed.
  std::optional<SchemaTree> schema = ParseSchemaJson(schemaText, &error);
  if (!schema) {
    std::cerr << "content: " << error << "\n";
    return 2;
  }
  if (!ReadInput(file, src)) {
    std::cerr << "content: cannot read " << (file.empty() ? "standard input" : file) << "\n";
    return 2;
  }
  // Parse diagnostics do not stop the command; they are passed on into the printed document, and
  // only a failure reported through `error` exits with 2.
  std::optional<SourceBody> source = ParseSourceBody(src, filename, &error);
  if (!source) {
    std::cerr << "content: " << error << "\n";
    return 2;
  }
  std::cout << ContentToOracleJson(*source->body, source->parse_diags, *schema, partial);
  return 0;
}

// Runs during static initialization, so "content" is in the registry before main looks up the
// command name.
const bool registered = RegisterCommand("content", run);

}  // namespace

}  // namespace hcltool
