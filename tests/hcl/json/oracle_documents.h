// The oracle's `content` and `decodeattrs` documents for JSON-syntax files, written from our body and expressions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/eval/context.h"
#include "hcl/json/parser.h"
#include "hcl/value/type.h"

namespace cw::hcl::json::testing {

// A schema with, per block entry, an optional schema for the bodies of the
// matching blocks (the oracle's SCHEMA.json).
struct SchemaTree {
  BodySchema schema;
  std::vector<std::unique_ptr<SchemaTree>> block_bodies;  // one per block entry; may be null
};

// nullopt when the text is not a schema document.
std::optional<SchemaTree> ParseSchema(const std::string& text);

// `content [--partial]`: the parse diagnostics, the content read against the
// schema (nested bodies too) and every level's reading diagnostics, sorted
// by the start byte of their subject as the oracle sorts them.
std::string ContentDocument(const File& file, const SchemaTree& schema, bool partial);

// `decodeattrs`: each attribute of JustAttributes evaluated in `ctx` and
// converted to `type`, with "Unsuitable value type" when that fails.
std::string DecodeAttrsDocument(const File& file, const Type& type, const EvalContext& ctx);

}  // namespace cw::hcl::json::testing
