// Whole records decoded from parsed files: nested blocks, labels, the rest of a body, absent versus empty, and the decoder's diagnostics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hcl/decode/record.h"
#include "hcl/decode/record_unit_records.h"
#include "hcl/syntax/parser.h"
#include "hcl/syntax/traversal.h"

namespace cw::hcl {
namespace {

using namespace unitfile;

BodyPtr parse(std::string_view src) {
  syntax::File f = syntax::ParseConfig(src, "unit.hcl");
  // gtest evaluates the streamed message only when the check fails, so diags[0] is read only when
  // there is at least one diagnostic.
  EXPECT_TRUE(f.diags.empty()) << f.diags[0].summary << ": " << f.diags[0].detail;
  return NativeBody(f);
}

std::string place(const std::optional<Range>& r) {
  // "-" stands for a diagnostic with no subject; otherwise the range prints as
  // line:column-line:column, for example "1:20-1:23".
  if (!r) return "-";
  return std::to_string(r->start.line) + ":" + std::to_string(r->start.column) + "-" +
         std::to_string(r->end.line) + ":" + std::to_string(r->end.column);
}

// "summary; detail @subject" per diagnostic.
std::vector<std::string> describe(const Diagnostics& diags) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diags) out.push_back(d.summary + "; " + d.detail + " @" + place(d.subject));
  return out;
}

std::vector<std::string> attributeNames(const BodyPtr& body) {
  std::vector<std::string> out;
  // Only attribute names are kept, in source order. JustAttributes diagnostics, such as those for
  // nested blocks, are dropped.
  for (const Attribute& a : body->JustAttributes().attributes) out.emplace_back(a.name);
  return out;
}

// The sample refers to local.env and local.region, so decoding it without errors needs the context
// from unitContext.
const char* kUnit = R"(locals {
  env    = "prod"
  region = "eu-west-1"
}

include "root" {
  path   = find_in_parent_folders()
  expose = true
}

terraform {
  source          = "git::https://example.com/modules.git//vpc?ref=${local.env}"
  include_in_copy = []

  extra_arguments "retry_lock" {
    commands  = ["plan", "apply"]
    arguments = ["-lock-timeout=20m"]
    env_vars  = { TF_LOG = "info", RETRIES = 3 }
  }
  extra_arguments "vars" {
    commands = ["plan"]
  }

  before_hook "fmt" {
    commands = ["plan"]
    execute  = ["tf", "fmt"]
  }
  after_hook "notify" {
    commands     = ["apply"]
    execute      = ["notify.sh", local.region]
    run_on_error = true
  }
}

remote_state {
  backend = "s3"
  config = {
    bucket = "state-${local.env}"
    key    = "vpc/terraform.tfstate"
  }
  generate = { path = "backend.tf", if_exists = "overwrite" }
}

dependency "network" {
  config_path  = "../network"
  mock_outputs = { vpc_id = "vpc-1" }
}
dependency "dns" {
  config_path = "../dns"
  enabled     = false
}

feature "canary" {
  default = false
}

errors {
  retry "transient" {
    retryable_errors   = [".*timeout.*"]
    max_attempts       = 3
    sleep_interval_sec = 5
  }
}

generate "provider" {
  path      = "provider.tf"
  if_exists = "overwrite_copperwick"
  contents  = <<EOF
provider "aws" {}
EOF
}

prevent_destroy          = true
iam_assume_role_duration = 3600
inputs = {
  name = "vpc-${local.env}"
  cidr = "10.0.0.0/16"
}
)";

EvalContext unitContext() {
  EvalContext ctx;
  // The local object matches the file's locals block, so interpolations such as "vpc-${local.env}"
  // evaluate to "vpc-prod".
  ctx.SetVariable("local", Value::ObjectVal({{"env", Value::StringVal("prod")},
                                             {"region", Value::StringVal("eu-west-1")}}));
  return ctx;
}

TEST(RecordDecode, RealisticUnitFileFillsEveryLevel) {
  BodyPtr body = parse(kUnit);
  EvalContext ctx = unitContext();
  UnitFile unit;
  Diagnostics diags = DecodeBody(*body, &ctx, unit);
  EXPECT_TRUE(diags.empty()) << describe(diags)[0];

  ASSERT_TRUE(unit.terraform);
  const TerraformConfig& tf = *unit.terraform;
  EXPECT_EQ(tf.source, "git::https://example.com/modules.git//vpc?ref=prod");
  // Written as an empty list: present and empty, not absent.
  ASSERT_TRUE(tf.include_in_copy);
  EXPECT_TRUE(tf.include_in_copy->empty());
  // A field that is not written stays absent; it does not take a default.
  EXPECT_FALSE(tf.copy_terraform_lock_file);
  ASSERT_EQ(tf.extra_args.size(), 2u);
  EXPECT_EQ(tf.extra_args[0].name, "retry_lock");
  EXPECT_EQ(tf.extra_args[0].commands, (std::vector<std::string>{"plan", "apply"}));
  // A std::map orders keys by name, not by source order, and the number 3 converts to the text
  // "3".
  EXPECT_EQ(tf.extra_args[0].env_vars,
            (std::map<std::string, std::string>{{"RETRIES", "3"}, {"TF_LOG", "info"}}));
  EXPECT_EQ(tf.extra_args[1].name, "vars");
  // The second extra_arguments block writes only commands, so its other optional fields stay
  // absent.
  EXPECT_FALSE(tf.extra_args[1].arguments);
  EXPECT_FALSE(tf.extra_args[1].env_vars);
  ASSERT_EQ(tf.before_hooks.size(), 1u);
  EXPECT_EQ(tf.before_hooks[0].execute, (std::vector<std::string>{"tf", "fmt"}));
  EXPECT_FALSE(tf.before_hooks[0].run_on_error);
  ASSERT_EQ(tf.after_hooks.size(), 1u);
  // After hooks and features are held through pointers, which is why they are reached with ->.
  EXPECT_EQ(tf.after_hooks[0]->name, "notify");
  EXPECT_EQ(tf.after_hooks[0]->execute, (std::vector<std::string>{"notify.sh", "eu-west-1"}));
  EXPECT_EQ(tf.after_hooks[0]->run_on_error, true);

  ASSERT_TRUE(unit.remote_state);
  EXPECT_EQ(unit.remote_state->backend, "s3");
  // backend_config is kept as a raw value, with its interpolation already evaluated.
  EXPECT_EQ(unit.remote_state->backend_config.DebugString(),
            R"({bucket = "state-prod", key = "vpc/terraform.tfstate"})");
  ASSERT_TRUE(unit.remote_state->generate);
  EXPECT_TRUE(unit.remote_state->generate->type().IsObject());
  // remote_state is written here as a block, so the field for its attribute form stays empty.
  EXPECT_FALSE(unit.remote_state_attr);

  ASSERT_EQ(unit.dependency_blocks.size(), 2u);
  EXPECT_EQ(unit.dependency_blocks[0].name, "network");
  EXPECT_EQ(unit.dependency_blocks[0].config_path.AsString(), "../network");
  EXPECT_FALSE(unit.dependency_blocks[0].enabled);
  EXPECT_TRUE(unit.dependency_blocks[0].mock_outputs);
  EXPECT_EQ(unit.dependency_blocks[1].name, "dns");
  EXPECT_EQ(unit.dependency_blocks[1].enabled, false);
  EXPECT_FALSE(unit.dependency_blocks[1].mock_outputs);

  ASSERT_EQ(unit.features.size(), 1u);
  EXPECT_EQ(unit.features[0]->name, "canary");
  // default_ holds the raw value, compared with RawEquals, so a bool false is told apart from
  // other falsy values.
  EXPECT_TRUE(unit.features[0]->default_->RawEquals(Value::False()));

  ASSERT_TRUE(unit.errors);
  ASSERT_EQ(unit.errors->retry.size(), 1u);
  EXPECT_EQ(unit.errors->retry[0]->label, "transient");
  EXPECT_EQ(unit.errors->retry[0]->max_attempts, 3);
  EXPECT_EQ(unit.errors->retry[0]->sleep_interval_sec, 5);

  ASSERT_EQ(unit.generate_blocks.size(), 1u);
  EXPECT_EQ(unit.generate_blocks[0].name, "provider");
  // The heredoc keeps the newline at the end of its last line.
  EXPECT_EQ(unit.generate_blocks[0].contents, "provider \"aws\" {}\n");
  EXPECT_FALSE(unit.generate_blocks[0].if_disabled);
  EXPECT_FALSE(unit.generate_attrs);

  EXPECT_EQ(unit.prevent_destroy, true);
  EXPECT_EQ(unit.iam_assume_role_duration, 3600);
  EXPECT_FALSE(unit.iam_role);
  EXPECT_FALSE(unit.terraform_binary);
  ASSERT_TRUE(unit.inputs);
  EXPECT_EQ(unit.inputs->DebugString(), R"({cidr = "10.0.0.0/16", name = "vpc-prod"})");

  // Bodies kept undecoded can be read again, after the file's tree is gone
  // from every other owner.
  body.reset();
  ASSERT_TRUE(unit.locals);
  // locals and include are kept as rest bodies, and they can still be read after the local BodyPtr
  // is released.
  EXPECT_EQ(attributeNames(unit.locals->rest), (std::vector<std::string>{"env", "region"}));
  ASSERT_EQ(unit.includes.size(), 1u);
  EXPECT_EQ(unit.includes[0].name, "root");
  EXPECT_EQ(attributeNames(unit.includes[0].rest), (std::vector<std::string>{"path", "expose"}));
}

TEST(RecordDecode, SchemaIsDerivedFromTheTableInNameOrder) {
  // Attributes and block types come back sorted by name, not in declaration order; a '!' marks
  // each required attribute.
  const BodySchema& s = RecordFields(RecordTag<UnitFile>{}).Schema();
  std::vector<std::string> attrs;
  for (const AttributeSchema& a : s.attributes) attrs.push_back(a.name + (a.required ? "!" : ""));
  EXPECT_EQ(attrs, (std::vector<std::string>{"download_dir", "generate", "iam_assume_role_duration",
                                             "iam_role", "inputs", "prevent_destroy", "remote_state",
                                             "terraform_binary", "terraform_version_constraint"}));
  std::vector<std::string> blocks;
  for (const BlockHeaderSchema& b : s.blocks) {
    std::string text = b.type;
    for (const std::string& l : b.label_names) text += ":" + l;
    blocks.push_back(text);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{"dependencies", "dependency:name", "errors",
                                              "feature:name", "generate:name", "include:name",
                                              "locals", "remote_state", "terraform"}));

  // In a hook, commands and execute are the only required attributes.
  const BodySchema& hook = RecordFields(RecordTag<Hook>{}).Schema();
  std::vector<std::string> hookAttrs;
  for (const AttributeSchema& a : hook.attributes) hookAttrs.push_back(a.name + (a.required ? "!" : ""));
  EXPECT_EQ(hookAttrs, (std::vector<std::string>{"commands!", "execute!", "if", "run_on_error",
                                                 "working_dir"}));
}

TEST(RecordDecode, AttributeAndBlockOfOneNameAreBothAccepted) {
  UnitFile unit;
  Diagnostics diags = DecodeBody(
      *parse("remote_state = { backend = \"gcs\" }\ngenerate = { a = { path = \"x\" } }\n"), nullptr,
      unit);
  EXPECT_TRUE(diags.empty()) << describe(diags)[0];
  EXPECT_FALSE(unit.remote_state);
  ASSERT_TRUE(unit.remote_state_attr);
  EXPECT_EQ(unit.remote_state_attr->DebugString(), R"({backend = "gcs"})");
  EXPECT_TRUE(unit.generate_attrs);
  EXPECT_TRUE(unit.generate_blocks.empty());
}

struct DiagCase {
  const char* name;
  const char* src;
  std::vector<std::string> want;
};

TEST(RecordDecode, DiagnosticsOfTheDecoder) {
  // Each expected list holds every diagnostic in order, formatted by describe; subject ranges are
  // line:column.
  const DiagCase cases[] = {
      {"single block written twice: both dropped, the second reported",
       "terraform {}\nterraform {\n}\n",
       {"Duplicate terraform block; Only one terraform block is allowed. Another was defined at "
        "unit.hcl:1,1-10. @2:1-2:10"}},
      {"duplicate block type with labels quotes the whole header",
       "errors {}\nerrors {}\nlocals {}\nlocals {}\n",
       {"Duplicate errors block; Only one errors block is allowed. Another was defined at "
        "unit.hcl:1,1-7. @2:1-2:7",
        "Duplicate locals block; Only one locals block is allowed. Another was defined at "
        "unit.hcl:3,1-7. @4:1-4:7"}},
      {"required attributes of nested blocks",
       "dependency \"a\" {}\ngenerate \"g\" {\n  path = \"p\"\n}\n",
       {"Missing required argument; The argument \"config_path\" is required, but no definition "
        "was found. @1:16-1:16",
        "Missing required argument; The argument \"contents\" is required, but no definition was "
        "found. @2:14-2:14",
        "Missing required argument; The argument \"if_exists\" is required, but no definition was "
        "found. @2:14-2:14"}},
      {"labels: missing and extraneous",
       "dependency {\n  config_path = \"x\"\n}\nterraform \"x\" {}\n",
       {"Missing name for dependency; All dependency blocks must have 1 labels (name). @1:12-1:13",
        "Extraneous label for terraform; No labels are expected for terraform blocks. @4:11-4:14"}},
      {"unsuitable values of typed fields",
       "prevent_destroy = \"maybe\"\niam_assume_role_duration = 1.5\n"
       "dependencies {\n  paths = [\"a\", [\"b\"]]\n}\n",
       {"Unsuitable value type; Unsuitable value: a bool is required @1:20-1:25",
        "Unsuitable value type; Unsuitable value: value must be a whole number, between "
        "-9223372036854775808 and 9223372036854775807 @2:28-2:31",
        "Unsuitable value type; Unsuitable value: element 1: string required @4:11-4:12"}},
      {"null into a field that cannot be absent",
       "generate \"g\" {\n  path = null\n  if_exists = \"skip\"\n  contents = \"\"\n}\n",
       {"Unsuitable value type; Unsuitable value: null value is not allowed @2:10-2:14"}},
      {"an evaluation error is the only one about its attribute",
       "terraform_binary = var.tf\ninputs = [var.x]\n",
       {"Unknown variable; There is no variable named \"var\". @1:20-1:23",
        "Unknown variable; There is no variable named \"var\". @2:11-2:14"}},
      {"an unknown value cannot fill a typed field",
       "terraform_binary = local.unknown\n",
       {"Unsuitable value type; Unsuitable value: value must be known @1:20-1:33"}},
      {"unknown top-level items",
       "iam_rol = \"x\"\nmodule \"m\" {}\n",
       {"Unsupported argument; An argument named \"iam_rol\" is not expected here. Did you mean "
        "\"iam_role\"? @1:1-1:8",
        "Unsupported block type; Blocks of type \"module\" are not expected here. @2:1-2:7"}},
  };
  // Each case decodes into a fresh UnitFile with a context in which local.unknown is an unknown
  // string.
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnitFile unit;
    EvalContext ctx;
    ctx.SetVariable("local", Value::ObjectVal({{"unknown", Value::Unknown(Type::String())}}));
    // The comparison is on the whole list, so an extra or reordered diagnostic fails the case.
    EXPECT_EQ(describe(DecodeBody(*parse(c.src), &ctx, unit)), c.want);
  }
}

TEST(RecordDecode, DuplicateSingleBlockLeavesTheFieldAbsent) {
  UnitFile unit;
  DecodeBody(*parse("terraform {\n  source = \"a\"\n}\nterraform {\n  source = \"b\"\n}\n"), nullptr,
             unit);
  // When the single terraform block appears twice, neither copy is kept, so the first source = "a"
  // is lost as well.
  EXPECT_FALSE(unit.terraform);
}

TEST(RecordDecode, FailedFieldsKeepTheirValueAndTheRestStillDecodes) {
  UnitFile unit;
  unit.iam_role = "preset";
  Diagnostics diags = DecodeBody(
      *parse("iam_role = [1]\ndownload_dir = \"d\"\ndependency \"a\" {\n  config_path = \"p\"\n"
             "  skip_outputs = \"perhaps\"\n}\n"),
      nullptr, unit);
  // Two failures: iam_role receives a tuple, and skip_outputs receives a string that is not a
  // bool.
  EXPECT_EQ(diags.size(), 2u);
  // The failed attribute leaves the preset value, and download_dir still decodes after it.
  EXPECT_EQ(unit.iam_role, "preset");
  EXPECT_EQ(unit.download_dir, "d");
  ASSERT_EQ(unit.dependency_blocks.size(), 1u);
  EXPECT_EQ(unit.dependency_blocks[0].name, "a");
  // The dependency block itself is still added; only its failed skip_outputs stays absent.
  EXPECT_FALSE(unit.dependency_blocks[0].skip_outputs);
}

// ---- Records declared for one test each ------------------------------------

struct Server {
  std::string host;
  // The default survives when port_name is not written, because an absent optional attribute
  // leaves the member untouched.
  std::string port_name = "http";  // optional, with a default
  // Empty when not written; when written, it holds the unevaluated expression.
  std::optional<Expression> health;
  // A required expression field is kept unevaluated, as in the test below.
  Expression weight;
  Expression note;  // optional, as the reference makes expression fields
};

struct Cluster {
  // A plain member makes the block required: exactly one must appear.
  Server primary;  // exactly one
  // A null pointer means the block was not written.
  std::unique_ptr<Server> backup;
  // Any number of other blocks, in source order.
  std::vector<std::unique_ptr<Server>> others;
};

const Fields<Server>& RecordFields(RecordTag<Server>) {
  // The field table is built once, on first call, and returned by reference. Required marks an
  // attribute that must be present; Attr without a flag is optional.
  static const auto kFields = Fields<Server>(
      Attr("host", &Server::host, Required), Attr("port_name", &Server::port_name, Optional),
      Attr("health", &Server::health), Attr("weight", &Server::weight, Required),
      Attr("note", &Server::note));
  return kFields;
}

const Fields<Cluster>& RecordFields(RecordTag<Cluster>) {
  static const auto kFields =
      Fields<Cluster>(BlockOf("primary", &Cluster::primary), BlockOf("backup", &Cluster::backup),
                      BlockOf("other", &Cluster::others));
  return kFields;
}

TEST(RecordDecode, RequiredBlockMissingIsReportedAtTheBodysMissingItemRange) {
  // Only backup is written, so a missing primary is reported while backup still decodes.
  Cluster c;
  Diagnostics diags = DecodeBody(*parse("backup {\n  host = \"b\"\n  weight = 1\n}\n"), nullptr, c);
  EXPECT_EQ(describe(diags),
            (std::vector<std::string>{"Missing primary block; A primary block is required. @1:1-1:1"}));
  ASSERT_TRUE(c.backup);
  EXPECT_EQ(c.backup->host, "b");
  EXPECT_TRUE(c.others.empty());
}

TEST(RecordDecode, ExpressionFieldsAreKeptUnevaluated) {
  // Expression handles view the tree: the body must stay alive while they are used.
  BodyPtr body = parse(
      "primary {\n  host = \"a\"\n  weight = var.w * 2\n}\nother {\n  host = \"o\"\n"
      "  port_name = \"https\"\n  weight = 1\n  health = check(\"/\")\n}\n");
  Cluster c;
  Diagnostics diags = DecodeBody(*body, nullptr, c);
  EXPECT_TRUE(diags.empty()) << describe(diags)[0];
  EXPECT_EQ(c.primary.port_name, "http");
  EXPECT_FALSE(c.primary.health);
  ASSERT_TRUE(c.primary.weight.valid());
  // Variables lists the traversals in the kept expression; var.w is the only one, rooted at "var".
  std::vector<Traversal> refs = c.primary.weight.Variables();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(RootName(refs[0]), "var");
  ASSERT_EQ(c.others.size(), 1u);
  EXPECT_EQ(c.others[0]->port_name, "https");
  ASSERT_TRUE(c.others[0]->health);
  EXPECT_EQ(place(c.others[0]->health->GetRange()), "9:12-9:22");
  // note is not written, so it stays a default Expression that is not valid.
  EXPECT_FALSE(c.primary.note.valid());

  std::vector<std::string> required;
  for (const AttributeSchema& a : RecordFields(RecordTag<Server>{}).Schema().attributes)
    required.push_back(a.name + (a.required ? "!" : ""));
  // Sorted by name, not by the table's order: host, port_name, health, weight, note.
  EXPECT_EQ(required, (std::vector<std::string>{"health", "host!", "note", "port_name", "weight!"}));
}

// A section read on its own: one block, one attribute, the rest ignored.
struct SourceOnly {
  std::optional<std::string> source;
  // Remain collects whatever the table does not name, for a later decode.
  BodyPtr rest;
};
struct TerraformSection {
  std::optional<SourceOnly> terraform;
  BodyPtr rest;
};

const Fields<SourceOnly>& RecordFields(RecordTag<SourceOnly>) {
  static const auto kFields =
      Fields<SourceOnly>(Attr("source", &SourceOnly::source), Remain(&SourceOnly::rest));
  return kFields;
}
const Fields<TerraformSection>& RecordFields(RecordTag<TerraformSection>) {
  static const auto kFields = Fields<TerraformSection>(BlockOf("terraform", &TerraformSection::terraform),
                                                       Remain(&TerraformSection::rest));
  return kFields;
}

TEST(RecordDecode, PartialSectionIgnoresEverythingElse) {
  TerraformSection s;
  // With no context, the reference to local.env inside source fails, so source stays absent.
  Diagnostics diags = DecodeBody(*parse(kUnit), nullptr, s);
  // `source` refers to a local without a context.
  EXPECT_EQ(describe(diags),
            (std::vector<std::string>{
                "Variables not allowed; Variables may not be used here. @12:70-12:75"}));
  ASSERT_TRUE(s.terraform);
  EXPECT_FALSE(s.terraform->source);
  // The terraform block's rest holds only its unnamed attributes; its nested blocks are not
  // listed, since only attributes are named here.
  EXPECT_EQ(attributeNames(s.terraform->rest), (std::vector<std::string>{"include_in_copy"}));
  // The rest of the file still holds every other item.
  UnitFile unit;
  EvalContext ctx = unitContext();
  // Decoding the file's rest as a whole unit sees no terraform block, because the first read took
  // it; every other item, such as both dependencies, is still there.
  Diagnostics again = DecodeBody(*s.rest, &ctx, unit);
  EXPECT_TRUE(again.empty()) << describe(again)[0];
  EXPECT_FALSE(unit.terraform);
  EXPECT_EQ(unit.dependency_blocks.size(), 2u);
}

}  // namespace
}  // namespace cw::hcl
