// read_tfvars_file through the evaluation context: HCL and JSON variables files, the files-read
// list and the errors.
#include "config/builtins_tfvars.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/eval_helpers.h"
#include "platform/path.h"

namespace cw::config {
namespace {

using testing::evalWith;
using testing::TempTree;

// Same wrapping as the evaluator's call failures, with the function name fixed to
// read_tfvars_file.
std::string callFailed(const std::string& message) {
  return "Error in function call: Call to function \"read_tfvars_file\" failed: " + message + ".";
}

// Both the config path and the working directory point into unit, so relative names resolve there
// and "../other/y.tfvars" reaches the sibling directory.
TEST(ReadTFVarsFile, ConvertsVariablesFilesToJSON) {
  TempTree tree("tfvars");
  tree.write("unit/copperwick.hcl");
  tree.write("unit/x.tfvars", "a = 1\n");
  tree.write("unit/rich.tfvars",
             "zone  = \"eu<1>&\"\n"
             "count = 3.50\n"
             "big   = 12345678901234567890\n"
             "list  = [1, \"two\", true, null]\n"
             "nested = {\n  z = { deep = [] }\n  a = \"${1 + 1}x\"\n}\n");
  tree.write("unit/empty.tfvars", "");
  tree.write("unit/vars.tfvars.json", "{ \"b\": [1, 2],\n  \"a\": \"kept as written\" }\n");
  tree.write("unit/null.json", "null");
  tree.write("unit/list.json", "[1, 2]");
  tree.write("unit/broken.json", "{\"a\": ");
  tree.write("unit/syntax.tfvars", "a = \n");
  tree.write("unit/reference.tfvars", "a = var.x\n");
  tree.write("unit/call.tfvars", "a = upper(\"x\")\n");
  tree.write("unit/block.tfvars", "a = 1\nb {\n}\n");
  tree.write("other/y.tfvars", "y = \"from elsewhere\"\n");
  // A directory with a variables-file name, so the path exists but reading it fails.
  tree.mkdir("unit/dir.tfvars");

  struct Case {
    const char* name;
    std::string expr;
    std::string want;       // the JSON text, when the call succeeds
    // Matched as a prefix, since some messages go on after the expected part, such as the text
    // after "Cause: " for a missing file.
    std::string wantError;  // else the start of the diagnostic
  };
  const Case cases[] = {
      {"one number", R"(read_tfvars_file("x.tfvars"))", R"({"a":1})", ""},
      {"keys sorted at every depth, numbers exact, HTML characters escaped",
       R"(read_tfvars_file("rich.tfvars"))",
       R"({"big":12345678901234567890,"count":3.5,"list":[1,"two",true,null],"nested":{"a":"2x","z":{"deep":[]}},)"
       R"("zone":"eu\u003c1\u003e\u0026"})",
       ""},
      {"no attributes", R"(read_tfvars_file("empty.tfvars"))", "{}", ""},
      {"relative to another directory", R"(read_tfvars_file("../other/y.tfvars"))",
       R"({"y":"from elsewhere"})", ""},
      {"absolute path", "read_tfvars_file(\"" + tree.path("other/y.tfvars") + "\")",
       R"({"y":"from elsewhere"})", ""},
      {"JSON comes back as written", R"(read_tfvars_file("vars.tfvars.json"))",
       "{ \"b\": [1, 2],\n  \"a\": \"kept as written\" }\n", ""},
      {"JSON null is an empty document", R"(read_tfvars_file("null.json"))", "null", ""},
      {"JSON that is not an object", R"(read_tfvars_file("list.json"))", "",
       callFailed(
           "could not unmarshal json body of tfvar file: the document is not a JSON object")},
      {"broken JSON", R"(read_tfvars_file("broken.json"))", "",
       callFailed("could not unmarshal json body of tfvar file: EOF")},
      {"HCL syntax error", R"(read_tfvars_file("syntax.tfvars"))", "",
       "Error in function call: Call to function \"read_tfvars_file\" failed: " +
           tree.path("unit/syntax.tfvars") + ":1,5-2,1: Invalid expression"},
      {"no variables", R"(read_tfvars_file("reference.tfvars"))", "",
       "Error in function call: Call to function \"read_tfvars_file\" failed: " +
           tree.path("unit/reference.tfvars") + ":1,5-8: Variables not allowed"},
      {"no functions", R"(read_tfvars_file("call.tfvars"))", "",
       "Error in function call: Call to function \"read_tfvars_file\" failed: " +
           tree.path("unit/call.tfvars") + ":1,5-15: Function calls not allowed"},
      {"no blocks", R"(read_tfvars_file("block.tfvars"))", "",
       "Error in function call: Call to function \"read_tfvars_file\" failed: " +
           tree.path("unit/block.tfvars") + ":2,1-2: Unexpected \"b\" block"},
      {"missing file", R"(read_tfvars_file("nope.tfvars"))", "",
       callFailed("TFVarFileNotFound: Could not find a " + tree.path("unit/nope.tfvars") +
                  ". Cause: ")},
      {"a directory", R"(read_tfvars_file("dir.tfvars"))", "",
       callFailed("could not read file \"" + tree.path("unit/dir.tfvars") + "\": read " +
                  tree.path("unit/dir.tfvars") + ": is a directory")},
      {"no argument", "read_tfvars_file()", "",
       callFailed("Expected 1 params for function read_tfvars_file, but got 0")},
      {"two arguments", R"(read_tfvars_file("x.tfvars", "y"))", "",
       callFailed("Expected 1 params for function read_tfvars_file, but got 2")},
  };
  // A fresh context for each case, so nothing one case reads or records reaches the next.
  for (const Case& c : cases) {
    auto ctx = NewParsingContext(testing::quietLogger());
    ctx->CopperwickConfigPath = tree.path("unit/copperwick.hcl");
    ctx->WorkingDir = tree.path("unit");
    auto out = evalWith(*ctx, c.expr);
    if (c.wantError.empty()) {
      EXPECT_EQ(out.error, "") << c.name;
      // An unknown result is shown as "?" so it fails the comparison rather than being read as a
      // string.
      EXPECT_EQ(out.value.IsKnown() ? std::string(out.value.AsString()) : "?", c.want) << c.name;
    } else {
      // Only the first wantError.size() characters are compared; substr clamps when the error is
      // shorter, so a short error still fails.
      EXPECT_EQ(out.error.substr(0, c.wantError.size()), c.wantError) << c.name;
    }
  }
}

// Checks that repeat reads record a file once, that a missing file is never recorded, and that a
// file read but rejected is recorded after the ones before it.
TEST(ReadTFVarsFile, RecordsTheFileOnceAndPassesDiagnosticsToTheHandlers) {
  TempTree tree("tfvars-read");
  tree.write("unit/x.tfvars", "a = 1\n");
  tree.write("unit/bad.tfvars", "a = var.x\n");
  auto ctx = NewParsingContext(testing::quietLogger());
  ctx->CopperwickConfigPath = tree.path("unit/copperwick.hcl");
  ctx->WorkingDir = tree.path("unit");
  std::vector<std::string> seen;
  // The handler notes each summary and hands the diagnostics back unchanged with no error, so the
  // call still fails as it would without it.
  ctx->ParserOptions.push_back(hclparse::WithDiagnosticsHandler(
      [&](const hclparse::HCLFile*,
          const hcl::Diagnostics& d) -> std::pair<std::optional<hcl::Diagnostics>, Error> {
        for (const auto& one : d) seen.push_back(one.summary);
        return {d, {}};
      }));

  // Both reads use "./x.tfvars", yet the list holds one entry with the joined path, so recording
  // goes by the resolved path.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(evalWith(*ctx, R"(read_tfvars_file("./x.tfvars"))").error, "");
  EXPECT_EQ(*ctx->FilesRead, std::vector<std::string>{tree.path("unit/x.tfvars")});

  // Not found: nothing recorded. Read but broken: recorded, and the
  // diagnostic went through the context's handlers like any other.
  evalWith(*ctx, R"(read_tfvars_file("nope.tfvars"))");
  evalWith(*ctx, R"(read_tfvars_file("bad.tfvars"))");
  EXPECT_EQ(*ctx->FilesRead,
            (std::vector<std::string>{tree.path("unit/x.tfvars"), tree.path("unit/bad.tfvars")}));
  // Only the rejected file's diagnostic reached the handler; the missing file produced none
  // through it.
  EXPECT_EQ(seen, std::vector<std::string>{"Variables not allowed"});
}

}  // namespace
}  // namespace cw::config
