// The oracle's `content` document: schemas read from its JSON form, body content written as JSON.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hcl/decode/body.h"
#include "hcl/diag/diagnostic.h"

namespace hcltool {

// A schema with, per block entry, an optional schema for the bodies of the
// matching blocks.
struct SchemaTree {
  cw::hcl::BodySchema schema;
  std::vector<std::unique_ptr<SchemaTree>> block_bodies;  // one per schema.blocks entry; may be null

  // The nested schema for blocks of `type`, or nullptr. The last entry of a
  // type counts, as the schema's block types form a map.
  const SchemaTree* BodyFor(std::string_view type) const;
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

}  // namespace hcltool
