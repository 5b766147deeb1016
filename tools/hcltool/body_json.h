// The oracle's body-reading documents (`content`, `decodeattrs`): schemas read from JSON, results written as JSON.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/eval/context.h"
#include "hcl/value/type.h"

namespace hcltool {

// A schema with, per block entry, an optional schema for the bodies of the
// matching blocks.
struct SchemaTree {
  cw::hcl::BodySchema schema;
  std::vector<std::unique_ptr<SchemaTree>> block_bodies;  // one per schema.blocks entry; may be null
};

// Reads {"attributes":[{"name":S,"required":B}...],"blocks":[{"type":S,"labels":[S...],
// "body":SCHEMA}...]}. Missing keys and null take their empty value, unknown
// keys are ignored. nullopt with a message in `error` when the text is not
// such a document.
std::optional<SchemaTree> ParseSchemaJson(std::string_view text, std::string* error);

// Orders body-reading diagnostics as the oracle prints them: by the start
// byte of their subject, those without a subject first, ties kept in order.
void SortBodyDiagnostics(std::vector<cw::hcl::Diagnostic>& diags);

// Reads `body` against `schema` (Content, or PartialContent when `partial`),
// nested bodies too, and returns the oracle's `content` document (one line
// with its final "\n").
std::string ContentToOracleJson(const cw::hcl::Body& body, const cw::hcl::Diagnostics& parse_diags,
                                const SchemaTree& schema, bool partial);

// Registers the functions decodeattrs evaluates with: the eval command's
// table (the one place to change when that table changes).
void AddDecodeFunctions(cw::hcl::EvalContext& ctx);

// Reads `body` as attributes only, evaluates each attribute in `ctx` and
// converts it to `type` as decoding a typed field does ("Unsuitable value
// type" when it does not convert), and returns the oracle's `decodeattrs`
// document (one line with its final "\n").
std::string DecodeAttrsToOracleJson(const cw::hcl::Body& body,
                                    const cw::hcl::Diagnostics& parse_diags,
                                    const cw::hcl::Type& type, const cw::hcl::EvalContext& ctx);

}  // namespace hcltool
