// `hcltool diagtext [--schema SCHEMA.json] [--width N] [--filename NAME] [FILE]`:
// a file's diagnostics as their error text and as the text writer prints them.
#include <cstdlib>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "body_json.h"
#include "command.h"
#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic_text.h"
#include "hcl/diagtext/native_source.h"
#include "hcl/json/parser.h"
#include "hcl/syntax/parser.h"
#include "oracle_json.h"

namespace hcltool {

namespace {

constexpr const char* kUsage =
    "usage: hcltool diagtext [--schema SCHEMA.json] [--width N] [--filename NAME] [FILE]\n";

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads `body` against `schema` and, as the oracle does, the body of each
// block again for every schema entry of its type that has a nested schema;
// collects every reading's diagnostics.
void readContent(const cw::hcl::Body& body, const SchemaTree& schema, std::vector<cw::hcl::Diagnostic>& out) {
  cw::hcl::ContentResult r = body.Content(schema.schema);
  out.insert(out.end(), r.diags.begin(), r.diags.end());
  for (const cw::hcl::Block& b : r.content.blocks) {
    for (size_t i = 0; i < schema.schema.blocks.size(); ++i) {
      if (schema.schema.blocks[i].type != b.type || !schema.block_bodies[i] || !b.body) continue;
      readContent(*b.body, *schema.block_bodies[i], out);
    }
  }
}

bool parseWidth(const std::string& text, size_t& width) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  width = static_cast<size_t>(std::stoul(text));
  return true;
}

int run(const std::vector<std::string>& args) {
  std::string filename = "test.hcl", schemaPath, path;
  size_t width = 0;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--schema" || a == "--width" || a == "--filename") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--schema") {
        schemaPath = v;
      } else if (a == "--filename") {
        filename = v;
      } else if (!parseWidth(v, width)) {
        std::cerr << "diagtext: bad --width " << v << "\n";
        return 2;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << kUsage;
      return 2;
    } else {
      break;
    }
  }
  if (i < args.size()) path = args[i++];
  if (i < args.size()) {
    std::cerr << kUsage;
    return 2;
  }
  std::optional<SchemaTree> schema;
  if (!schemaPath.empty()) {
    std::string text, error;
    if (!ReadInput(schemaPath, text)) {
      std::cerr << "diagtext: cannot read " << schemaPath << "\n";
      return 2;
    }
    schema = ParseSchemaJson(text, &error);
    if (!schema) {
      std::cerr << "diagtext: bad schema: " << error << "\n";
      return 2;
    }
  }
  std::string src;
  if (!ReadInput(path, src)) {
    std::cerr << "diagtext: cannot read " << (path.empty() ? "standard input" : path) << "\n";
    return 2;
  }

  // The syntax follows the file name; the text writer learns the source
  // lines and the enclosing block's name from the parsed file either way.
  cw::hcl::Diagnostics diags;
  cw::hcl::BodyPtr body;
  cw::hcl::SourceFile source;
  cw::hcl::syntax::File nativeFile;
  cw::hcl::json::File jsonFile;
  if (endsWith(filename, ".json")) {
    jsonFile = cw::hcl::json::ParseFile(src, filename);
    diags = jsonFile.diags;
    body = jsonFile.body;
    source.bytes = jsonFile.bytes;
    const cw::hcl::json::Tree& tree = *jsonFile.tree;
    source.context_at = [&tree](int64_t offset) { return cw::hcl::json::ContextString(tree, offset); };
  } else {
    nativeFile = cw::hcl::syntax::ParseConfig(src, filename);
    diags = nativeFile.diags;
    body = cw::hcl::NativeBody(nativeFile);
    source = cw::hcl::diagtext::NativeSourceFile(nativeFile);
  }
  if (schema) {
    // Body-reading diagnostics follow the parse diagnostics, in the order
    // the oracle sorts them.
    std::vector<cw::hcl::Diagnostic> read;
    readContent(*body, *schema, read);
    SortBodyDiagnostics(read);
    for (cw::hcl::Diagnostic& d : read) diags.Add(std::move(d));
  }

  cw::hcl::TextDiagnosticWriter writer(
      [&](const std::string& name) { return name == filename ? &source : nullptr; },
      cw::hcl::TextWriterOptions{width, false});
  std::string text;
  writer.WriteAll(diags, text);

  std::string out = "{\"count\":" + std::to_string(diags.size()) + ",\"error\":";
  AppendJsonString(out, diags.empty() ? std::string() : cw::hcl::ErrorText(diags));
  out += ",\"text\":";
  AppendJsonString(out, text);
  out += "}\n";
  std::cout << out;
  return 0;
}

const bool registered = RegisterCommand("diagtext", run);

}  // namespace

}  // namespace hcltool
