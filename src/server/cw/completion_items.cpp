// Snippet tables for completion; the texts are fixed user-facing content.
#include "server/cw/completion_items.h"

#include <string>

#include "server/lsp/protocol.h"

namespace cw::server {

namespace {

// Blocks carry the class kind and attributes the field kind, so the client shows the two
// differently in the list.
constexpr int kClass = lsp::completion_kind::kClass;  // blocks
constexpr int kField = lsp::completion_kind::kField;  // attributes

// Built on the first call and kept for the program's life, even when first calls run concurrently.
// Placeholder 1 defaults to kDefaultEngineSource and placeholder 2 to the fixed version text.
const std::string& engineSnippet() {
  static const std::string snippet = std::string("engine {\n  source  = \"${1:") +
                                     std::string(kDefaultEngineSource) +
                                     "}\"\n  version = \"${2:v0.0.16}\"\n}";
  return snippet;
}

// Unlike the stack table, this one is a function-local static, built on the first call with the
// engine entry taking its text from engineSnippet().
const CompletionEntry* unitTable() {
  // Each entry is label, kind, sentence and snippet, in that order. Table order is the order
  // clients receive the items, and `\t` or spaces set the indentation the snippet inserts.
  static const CompletionEntry table[] = {
      {"dependency", kClass,
       "The dependency block is used to configure unit dependencies.\nEach dependency block "
       "exposes outputs of the dependency unit as variables you can reference in dependent unit "
       "configuration.",
       "dependency \"${1}\" {\n\tconfig_path = \"${2}\"\n}"},
      {"inputs", kField,
       "The inputs attribute is a map that is used to specify the input variables and their "
       "values to pass in to OpenTofu/Terraform.",
       "inputs = {\n\t${1} = ${2}\n}"},
      {"locals", kClass,
       "The locals block is used to define aliases for Copperwick expressions that can be "
       "referenced elsewhere in configuration.",
       "locals {\n\t${1} = ${2}\n}"},
      {"feature", kClass,
       "The feature block is used to configure feature flags in HCL for a specific Copperwick "
       "unit.",
       "feature \"${1}\" {\n\tdefault = ${2}\n}"},
      {"terraform", kClass,
       "The terraform block is used to configure how Copperwick will interact with "
       "OpenTofu/Terraform.",
       "terraform {\n\tsource = \"${1}\"\n}"},
      {"remote_state", kClass,
       "The remote_state block is used to configure how Copperwick will set up remote state "
       "configuration.",
       "remote_state {\n\tbackend = \"${1:s3}\"\n\tconfig = {\n\t\tbucket = \"${2}\"\n\t\tkey = "
       "\"${3}\"\n\t\tregion = \"${4}\"\n\t}\n}"},
      {"include", kClass,
       "The include block is used to specify the inclusion of partial Copperwick configuration.",
       "include \"${1:root}\" {\n\tpath = ${2:find_in_parent_folders(\"root.hcl\")}\n}"},
      {"dependencies", kClass,
       "The dependencies block is used to enumerate all the Copperwick units that need to be "
       "applied before this unit.",
       "dependencies {\n\tpaths = [\"${1}\"]\n}"},
      {"generate", kClass,
       "The generate block can be used to arbitrarily generate a file in the copperwick working "
       "directory.",
       "generate \"provider\" {\n  path      = \"${1:provider.tf}\"\n  if_exists = "
       "\"${2:overwrite}\"\n  contents = <<EOF\nprovider \"${3:aws}\" {\n  region = "
       "\"${4:us-east-1}\"\n}\nEOF\n}"},
      {"engine", kClass, "The engine block is used to configure Copperwick engine configuration.",
       engineSnippet()},
      {"exclude", kClass,
       "The exclude block provides configuration options to dynamically determine when and how "
       "a unit is excluded from the run queue.",
       "exclude {\n\tif      = ${1:true}\n\tactions = [\"${2:all}\"]\n}"},
      {"download_dir", kField,
       "The download_dir string option can be used to override the default download directory "
       "(which is .copperwick-cache by default).",
       "download_dir = \"${1}\""},
      {"prevent_destroy", kField,
       "The prevent_destroy boolean attribute prevents the unit from being destroyed.",
       "prevent_destroy = ${1:true}"},
      {"iam_role", kField,
       "The iam_role attribute is used to specify an IAM role that Copperwick should assume "
       "prior to running OpenTofu/Terraform.",
       "iam_role = \"arn:aws:iam::${1}:role/${2}\""},
      {"iam_assume_role_duration", kField,
       "The iam_assume_role_duration attribute is used to specify the STS session duration, in "
       "seconds.",
       "iam_assume_role_duration = ${1:3600}"},
      {"iam_assume_role_session_name", kField,
       "The iam_assume_role_session_name attribute is used to specify the STS session name.",
       "iam_assume_role_session_name = \"${1}\""},
      {"iam_web_identity_token", kField,
       "The iam_web_identity_token attribute is used along with iam_role to assume a role using "
       "the AssumeRoleWithWebIdentity API.",
       "iam_web_identity_token = ${1}"},
      {"terraform_binary", kField,
       "The terraform_binary attribute is used to override the binary Copperwick uses during "
       "runs (which is tofu by default).",
       "terraform_binary = \"${1}\""},
      {"terraform_version_constraint", kField,
       "The terraform_version_constraint attribute is used to override the default minimum "
       "supported version of OpenTofu/Terraform.",
       "terraform_version_constraint = \">= ${1:0.11}\""},
      {"copperwick_version_constraint", kField,
       "The copperwick_version_constraint attribute is used to specify which versions of the "
       "Copperwick CLI can be used.",
       "copperwick_version_constraint = \">= ${1:0.23}\""},
  };
  // UnitCompletionEntries hard-codes 20 as the span length, so this assertion stops the build when
  // an entry is added or removed without updating that count.
  static_assert(std::size(table) == 20);
  return table;
}

// The stack table holds only literal text, so it is a constant array. The unit and stack entries
// share one snippet shape, with source and path as placeholders 2 and 3.
const CompletionEntry kStackTable[] = {
    {"unit", kClass, "The unit block references a Copperwick unit to include in this stack.",
     "unit \"${1}\" {\n\tsource = \"${2}\"\n\tpath   = \"${3}\"\n}"},
    {"stack", kClass,
     "The stack block references another Copperwick stack to nest within this stack.",
     "stack \"${1}\" {\n\tsource = \"${2}\"\n\tpath   = \"${3}\"\n}"},
    {"locals", kClass,
     "The locals block defines aliases for expressions reusable within the stack file.",
     "locals {\n\t${1} = ${2}\n}"},
};

}  // namespace

// The length 20 must match the array in unitTable, which the static_assert there checks at compile
// time.
std::span<const CompletionEntry> UnitCompletionEntries() { return {unitTable(), 20}; }

// The span takes its length from the array type, so it follows the table when entries change.
std::span<const CompletionEntry> StackCompletionEntries() { return kStackTable; }

}  // namespace cw::server
