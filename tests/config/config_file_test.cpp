// Decoding unit configurations into their file record, native and JSON, against the HCL oracle's readings.
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "config/hclparse/file.h"
#include "oracle_json.h"
#include "golden_files.h"

namespace cw::config {
namespace {

// Ends in a slash so golden file names can be appended directly.
const std::string kDir = (cw::golden::GoldenDir() / "config_decode").string() + "/";

using cw::golden::ReadFile;

// The oracle's schema format for a table's schema, with the nested schemas
// of the blocks whose records read their whole body.
nlohmann::ordered_json schemaJSON(const hcl::BodySchema& schema,
                                  const std::function<const hcl::BodySchema*(const std::string&)>& nested) {
  // ordered_json keeps insertion order, so attributes always come before blocks in the dumped
  // text, matching the golden schema's layout.
  nlohmann::ordered_json out;
  out["attributes"] = nlohmann::ordered_json::array();
  for (const auto& a : schema.attributes) out["attributes"].push_back({{"name", a.name}, {"required", a.required}});
  out["blocks"] = nlohmann::ordered_json::array();
  for (const auto& b : schema.blocks) {
    nlohmann::ordered_json block{{"type", b.type}, {"labels", b.label_names}};
    // The same lookup is applied at every depth, so blocks nested inside nested blocks also get a
    // body; a type the lookup does not know is written with type and labels only.
    if (const hcl::BodySchema* inner = nested(b.type)) block["body"] = schemaJSON(*inner, nested);
    out["blocks"].push_back(block);
  }
  return out;
}

template <class R>
const hcl::BodySchema* schemaOf() {
  // Returns the address of the schema held by the record's field table, built from the record tag
  // of R.
  return &RecordFields(hcl::RecordTag<R>{}).Schema();
}

nlohmann::ordered_json unitSchemaJSON() {
  // Built once; keys are block type names, and several types share a record's schema, as
  // before_hook and after_hook both use Hook's.
  static const std::map<std::string, const hcl::BodySchema*> kNested{
      {"catalog", schemaOf<CatalogConfig>()},
      {"engine", schemaOf<EngineConfig>()},
      {"terraform", schemaOf<TerraformConfig>()},
      {"extra_arguments", schemaOf<TerraformExtraArguments>()},
      {"before_hook", schemaOf<Hook>()},
      {"after_hook", schemaOf<Hook>()},
      {"error_hook", schemaOf<ErrorHook>()},
      {"remote_state", schemaOf<ConfigFile>()},
      {"dependencies", schemaOf<ModuleDependencies>()},
      {"dependency", schemaOf<Dependency>()},
      {"feature", schemaOf<FeatureFlag>()},
      {"exclude", schemaOf<ExcludeConfig>()},
      {"errors", schemaOf<ErrorsConfig>()},
      {"retry", schemaOf<RetryBlock>()},
      {"ignore", schemaOf<IgnoreBlock>()},
      {"generate", schemaOf<copperwickGenerateBlock>()},
  };
  // The top-level schema comes from the unit file record; types missing from kNested get no body.
  return schemaJSON(*schemaOf<copperwickConfigFile>(), [](const std::string& type) -> const hcl::BodySchema* {
    auto it = kNested.find(type);
    return it == kNested.end() ? nullptr : it->second;
  });
}

// Decodes a golden input and returns every diagnostic the handlers saw,
// sorted as the oracle sorts body-reading diagnostics.
hcl::Diagnostics decodeCase(const std::string& name, copperwickConfigFile& out) {
  // Collects every diagnostic the handler sees; the handler passes each batch on unchanged, so
  // decoding behaves as without it.
  hcl::Diagnostics seen;
  auto parser = hclparse::NewParser({hclparse::WithDiagnosticsHandler(
      [&seen](const hclparse::HCLFile*, const hcl::Diagnostics& d)
          -> std::pair<std::optional<hcl::Diagnostics>, Error> {
        seen.Append(d);
        return {d, {}};
      })});
  auto [file, err] = parser->ParseFromString(ReadFile(kDir + name), name);
  EXPECT_TRUE(file) << name << ": " << err.Message();
  // On a parse failure the expectation above has already failed, and whatever was collected so far
  // is returned undecoded.
  if (!file) return seen;
  // Decoding runs against an evaluation context with nothing else set up.
  hcl::EvalContext ctx;
  ctx.Variables();
  file->Decode(out, &ctx);
  std::vector<hcl::Diagnostic> items = seen.items();
  // Stable sort by the start byte of the subject; diagnostics without a subject get key -1 and
  // come first, and equal keys keep the order the handler saw them in.
  std::stable_sort(items.begin(), items.end(), [](const hcl::Diagnostic& a, const hcl::Diagnostic& b) {
    int64_t ka = a.subject ? a.subject->start.byte : -1;
    int64_t kb = b.subject ? b.subject->start.byte : -1;
    return ka < kb;
  });
  hcl::Diagnostics sorted;
  for (auto& d : items) sorted.Add(std::move(d));
  return sorted;
}

// Renders diagnostics with the oracle tool's JSON writer so they compare as text against a golden
// dump.
std::string diagnosticsJSON(const hcl::Diagnostics& d) {
  std::string out;
  hcltool::AppendDiagnostics(out, d);
  return out;
}

TEST(UnitFileDecode, SchemaOfTheTablesIsTheGoldensSchema) {
  // When CW_UPDATE_GOLDEN is set, the derived schema is written over the golden first, so the
  // comparison then passes by construction.
  std::string derived = unitSchemaJSON().dump(2) + "\n";
  if (std::getenv("CW_UPDATE_GOLDEN")) std::ofstream(kDir + "schema.json") << derived;
  EXPECT_EQ(ReadFile(kDir + "schema.json"), derived);
}

TEST(UnitFileDecode, RealisticUnitDecodesEveryField) {
  // The same expectations hold for the native and the JSON form of one unit.
  for (const char* name : {"realistic.hcl", "realistic.hcl.json"}) {
    copperwickConfigFile f;
    hcl::Diagnostics diags = decodeCase(name, f);
    EXPECT_TRUE(diags.empty()) << name << ": " << diagnosticsJSON(diags);
    ASSERT_TRUE(f.Terraform) << name;
    EXPECT_EQ(f.Terraform->Source.value_or(""), "git::https://example.com/modules.git//vpc?ref=v1.2.0");
    ASSERT_EQ(f.Terraform->ExtraArgs.size(), 1u);
    EXPECT_EQ(f.Terraform->ExtraArgs[0].EnvVars->at("TF_LOG"), "info");
    EXPECT_EQ(f.Terraform->AfterHooks.at(0).If, true);
    EXPECT_EQ(f.Terraform->ErrorHooks.at(0).OnErrors, std::vector<std::string>{".*"});
    // A name that is both an argument and a block type is read as the
    // argument in JSON, where an object cannot tell the two apart.
    bool json = std::string_view(name).ends_with(".json");
    // In JSON, remote_state and generate arrive as attributes and their block fields stay empty;
    // in native syntax it is the other way round.
    if (json) {
      EXPECT_FALSE(f.RemoteState);
      ASSERT_TRUE(f.RemoteStateAttr);
      EXPECT_EQ(f.RemoteStateAttr->Find("backend")->AsString(), "s3");
      EXPECT_TRUE(f.GenerateAttrs);
      EXPECT_TRUE(f.GenerateBlocks.empty());
    } else {
      ASSERT_TRUE(f.RemoteState);
      EXPECT_EQ(f.RemoteState->BackendName, "s3");
      EXPECT_EQ(f.RemoteState->Generate->IfExists, "overwrite");
      EXPECT_FALSE(f.RemoteStateAttr);
      ASSERT_EQ(f.GenerateBlocks.size(), 1u);
      EXPECT_EQ(f.GenerateBlocks[0].CommentPrefix, "// ");
      EXPECT_FALSE(f.GenerateAttrs);
    }
    ASSERT_EQ(f.CopperwickDependencies.size(), 1u);
    EXPECT_EQ(f.CopperwickDependencies[0].Name, "network");
    EXPECT_EQ(f.CopperwickDependencies[0].MockOutputsMergeStrategyWithState, "shallow");
    ASSERT_EQ(f.FeatureFlags.size(), 1u);
    EXPECT_EQ(f.Errors->Retry.at(0)->MaxAttempts, 3);
    EXPECT_EQ(f.Errors->Ignore.at(0)->Signals->count("safe"), 1u);
    EXPECT_EQ(f.Engine->Type, "rpc");
    EXPECT_EQ(f.Catalog->DefaultTemplate, "template");
    EXPECT_EQ(f.IamAssumeRoleDuration, 3600);
    EXPECT_EQ(f.PreventDestroy, true);
    EXPECT_TRUE(f.Locals && f.Locals->Remain);
    ASSERT_EQ(f.Include.size(), 1u);
    EXPECT_EQ(f.Include[0].Name, "root");
    // Absent stays apart from empty.
    EXPECT_FALSE(f.Dependencies->Paths.empty());
    // The exclude block must be present with NoRun decoded as false, not left unset.
    EXPECT_TRUE(f.Exclude && f.Exclude->NoRun == false);
  }
}

TEST(UnitFileDecode, MistakesGiveTheReferenceDiagnostics) {
  for (const char* name : {"mistakes.hcl", "mistakes.hcl.json"}) {
    copperwickConfigFile f;
    std::string got = diagnosticsJSON(decodeCase(name, f));
    // Each input has a golden beside it named with ".golden" added, whose diagnostics member is
    // compared in compact dump form.
    auto golden = nlohmann::ordered_json::parse(ReadFile(kDir + name + ".golden"));
    EXPECT_EQ(got, golden["diagnostics"].dump()) << name;
  }
}

TEST(UnitFileDecode, WrongTypesGiveUnsuitableValueDiagnostics) {
  for (const char* name : {"types_bool.hcl", "types_number.hcl", "types_string.hcl"}) {
    copperwickConfigFile f;
    std::string got = diagnosticsJSON(decodeCase(name, f));
    auto golden = nlohmann::ordered_json::parse(ReadFile(kDir + name + ".golden"));
    // These goldens hold per-attribute results; only the first attribute's diagnostics are
    // compared.
    EXPECT_EQ(got, golden["attributes"][0]["diagnostics"].dump()) << name;
  }
}

}  // namespace
}  // namespace cw::config
