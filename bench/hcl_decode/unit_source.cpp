// A generated unit configuration file: the blocks and expressions real unit files are made of, repeated to a length.
#include "unit_source.h"

#include <algorithm>
#include <vector>

namespace unitbench {

namespace {

using cw::hcl::Value;
using cw::hcl::ValueEntry;

// Lines given to everything but inputs, shared out among the kinds of
// blocks; each count is that share divided by the lines one item takes.
int blockLines(const Shape& shape) { return shape.lines * (100 - shape.inputs_percent) / 100; }
// Every block count below starts from blockLines: its share of those lines divided by a per-item
// line count. For 5,000 lines at 60% inputs, blockLines is 5000 * 40 / 100 = 2000, giving 400
// locals. At least 4 locals are kept because three are fixed and input() divides by localsN - 3.
int localCount(const Shape& shape) { return std::max(4, blockLines(shape) * 20 / 100); }
// 45% of the block lines over 7 lines per dependency block: 2000 * 45 / 100 / 7 = 128. It is at
// least 1 because input() takes i % deps.
int dependencyCount(const Shape& shape) { return std::max(1, blockLines(shape) * 45 / 100 / 7); }
// 15% of the block lines over 15 per group, each group being one extra_arguments, one before_hook
// and one after_hook: 2000 gives 20 groups.
int hookGroups(const Shape& shape) { return std::max(1, blockLines(shape) * 15 / 100 / 15); }
// 12% over 11 lines per generate block with its heredoc: 2000 * 12 / 100 / 11 = 21.
int generateCount(const Shape& shape) { return std::max(1, blockLines(shape) * 12 / 100 / 11); }
// 8% over the 4 lines of a feature block: 2000 gives 40.
int featureCount(const Shape& shape) { return std::max(1, blockLines(shape) * 8 / 100 / 4); }

std::string n(int i) { return std::to_string(i); }

// The count includes the three fixed locals, so the loop starts at 3 and writes setting_3 to
// setting_{count-1}. These are the names UnitContext supplies and the inputs' last case refers to.
void locals(std::string& s, int count) {
  s += "locals {\n  env     = \"prod\"\n  region  = \"eu-west-1\"\n  enabled = true\n";
  for (int i = 3; i < count; ++i)
    s += "  setting_" + n(i) + " = \"${local.env}-" + n(i) + "\"\n";
  s += "}\n\n";
}

// The block's fixed head and closing brace do not depend on groups; each group adds its three
// nested blocks.
void terraform(std::string& s, int groups) {
  s += "terraform {\n  source = \"git::https://example.com/modules.git//app?ref=v1.2.3\"\n"
       "  include_in_copy = [\"*.tpl\", \"scripts/*.sh\"]\n\n";
  for (int i = 0; i < groups; ++i) {
    s += "  extra_arguments \"args_" + n(i) + "\" {\n"
         "    commands  = [\"plan\", \"apply\", \"destroy\"]\n"
         "    arguments = [\"-lock-timeout=20m\", \"-var=env=${local.env}\"]\n"
         "    env_vars  = { TF_LOG = \"info\", AWS_REGION = local.region }\n"
         "  }\n";
    s += "  before_hook \"before_" + n(i) + "\" {\n"
         "    commands = [\"apply\", \"plan\"]\n"
         "    execute  = [\"echo\", \"running ${local.env} step " + n(i) + "\"]\n"
         "  }\n";
    s += "  after_hook \"after_" + n(i) + "\" {\n"
         "    commands     = [\"apply\"]\n"
         "    execute      = [\"notify.sh\", local.region]\n"
         "    run_on_error = true\n"
         "  }\n";
  }
  s += "}\n\n";
}

// A fixed block whose size does not change with the shape.
void remoteState(std::string& s) {
  s += "remote_state {\n  backend = \"s3\"\n  generate = {\n    path      = \"backend.tf\"\n"
       "    if_exists = \"overwrite_copperwick\"\n  }\n  config = {\n"
       "    bucket  = \"state-${local.env}\"\n    key     = \"app/terraform.tfstate\"\n"
       "    region  = local.region\n    encrypt = true\n  }\n}\n\n";
}

// Blocks are named dep_0 to dep_{count-1}, matching the dependency variable built in UnitContext.
void dependencies(std::string& s, int count) {
  for (int i = 0; i < count; ++i) {
    s += "dependency \"dep_" + n(i) + "\" {\n"
         "  config_path  = \"../dep_" + n(i) + "\"\n"
         "  skip_outputs = false\n"
         "  mock_outputs = { vpc_id = \"vpc-mock\", subnet_ids = [\"a\", \"b\"] }\n"
         "  mock_outputs_allowed_terraform_commands = [\"plan\", \"validate\"]\n"
         "}\n\n";
  }
}

// The defaults alternate between false for even i and true for odd i.
void features(std::string& s, int count) {
  for (int i = 0; i < count; ++i)
    s += "feature \"flag_" + n(i) + "\" {\n  default = " + (i % 2 ? "true" : "false") + "\n}\n\n";
}

// The region reference sits inside the heredoc, so each contents value is a template.
void generates(std::string& s, int count) {
  for (int i = 0; i < count; ++i) {
    s += "generate \"file_" + n(i) + "\" {\n"
         "  path      = \"generated_" + n(i) + ".tf\"\n"
         "  if_exists = \"overwrite\"\n"
         "  contents  = <<EOF\n"
         "provider \"aws\" {\n"
         "  region = \"${local.region}\"\n"
         "  alias  = \"p" + n(i) + "\"\n"
         "}\n"
         "EOF\n"
         "}\n\n";
  }
}

// One input per line, cycling through the expression shapes inputs use.
std::string input(int i, int deps, int localsN) {
  // Inputs take the dependencies in turn: with 128 dependencies, input 129 reads dep_1.
  const std::string dep = "dependency.dep_" + n(i % deps) + ".outputs";
  // Eight expression shapes are cycled by i % 8; for example, input 10 takes case 2 and becomes
  // subnets_10.
  switch (i % 8) {
    case 0: return "  name_" + n(i) + " = \"${local.env}-app-" + n(i) + "\"\n";
    case 1: return "  vpc_" + n(i) + " = " + dep + ".vpc_id\n";
    case 2: return "  subnets_" + n(i) + " = " + dep + ".subnet_ids\n";
    case 3: return "  count_" + n(i) + " = " + n(i) + " * 2 + 1\n";
    case 4: return "  flag_" + n(i) + " = local.enabled ? \"on\" : \"off\"\n";
    case 5: return "  tags_" + n(i) + " = { Name = \"app-" + n(i) + "\", Env = local.env }\n";
    case 6: return "  list_" + n(i) + " = [local.region, \"x\", \"y\"]\n";
    // This refers to one of setting_3 to setting_{localsN-1}. With localsN 400 and i 7, it picks 3
    // + 7 % 397 = 10, giving local.setting_10.
    default: return "  setting_" + n(i) + " = local.setting_" + n(3 + i % (localsN - 3)) + "\n";
  }
}

}  // namespace

// The blocks are written first, then the inputs object fills the remaining lines up to
// shape.lines.
std::string UnitSource(const Shape& shape) {
  const int lines = shape.lines;
  const int deps = dependencyCount(shape);
  const int localsN = localCount(shape);
  std::string s;
  locals(s, localsN);
  s += "include \"root\" {\n  path   = find_in_parent_folders()\n  expose = true\n}\n\n";
  terraform(s, hookGroups(shape));
  remoteState(s);
  dependencies(s, deps);
  features(s, featureCount(shape));
  generates(s, generateCount(shape));
  s += "prevent_destroy          = false\niam_role                 = \"arn:aws:iam::1:role/x\"\n"
       "iam_assume_role_duration = 3600\n\n";
  // The lines already written are counted by their newlines, blank separator lines included.
  int written = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  s += "inputs = {\n";
  // This writes lines - written - 3 inputs. For example, with 2,000 lines written and 5,000
  // wanted, it writes 2,997 inputs, for 4,999 lines in all. When the blocks already reach the
  // target, the inputs object is empty.
  for (int i = 0; written + 3 + i < lines; ++i) s += input(i, deps, localsN);
  s += "}\n";
  return s;
}

// The same count functions as UnitSource are used, so every local and dependency the source names
// exists here. setting_i is given the value "prod-i", which the template "${local.env}-i" yields.
cw::hcl::EvalContext UnitContext(const Shape& shape) {
  std::vector<ValueEntry> locals = {{"env", Value::StringVal("prod")},
                                    {"region", Value::StringVal("eu-west-1")},
                                    {"enabled", Value::True()}};
  for (int i = 3; i < localCount(shape); ++i)
    locals.emplace_back("setting_" + n(i), Value::StringVal("prod-" + n(i)));
  std::vector<ValueEntry> deps;
  for (int i = 0; i < dependencyCount(shape); ++i) {
    Value outputs = Value::ObjectVal(
        {{"vpc_id", Value::StringVal("vpc-" + n(i))},
         {"subnet_ids", Value::ListVal({Value::StringVal("a"), Value::StringVal("b")})}});
    // Each dependency holds only outputs, with the vpc_id and subnet_ids that the inputs read.
    deps.emplace_back("dep_" + n(i), Value::ObjectVal({{"outputs", outputs}}));
  }
  cw::hcl::EvalContext ctx;
  ctx.SetVariable("local", Value::ObjectVal(std::move(locals)));
  ctx.SetVariable("dependency", Value::ObjectVal(std::move(deps)));
  return ctx;
}

}  // namespace unitbench
