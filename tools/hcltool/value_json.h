// The oracle's JSON encodings of types and values, and its variable-entry input format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hcl/value/result.h"
#include "hcl/value/type.h"
#include "hcl/value/value.h"

namespace hcltool {

// Appends the type encoding: "string", ["list","string"],
// ["object",{"a":"number"}] (names ascending), ["tuple",[...]].
void AppendTypeJson(std::string& out, const cw::hcl::Type& t);

// Appends a wholly known value in the oracle's value encoding (strings
// escaped as AppendJsonString does, numbers as exact decimals, keys
// ascending, sets in set order). Returns false, appending nothing, when the
// value cannot be encoded; `error` then gets the reference's message
// (e.g. "cannot serialize infinity as JSON").
bool AppendValueJson(std::string& out, const cw::hcl::Value& v, std::string* error = nullptr);

// Reads a type encoding from parsed JSON (also ["object",{...},["opt",...]]).
cw::hcl::Result<cw::hcl::Type, std::string> ParseTypeJson(const nlohmann::json& j);

// Reads one entry {"value": <JSON>, "type": <type JSON>, "unknown": <bool>}
// of a --vars file or of writeattr/convert input. Missing "type": implied
// from the value; missing "value": null; "unknown": true gives an unknown of
// the type. Numbers are read exactly from their JSON text. The JSON must
// have been parsed with number text preserved: use ParseJsonPreservingNumbers.
cw::hcl::Result<cw::hcl::Value, std::string> ParseVarEntry(const nlohmann::json& entry);

// Parses JSON text so that numbers keep their exact decimal text, -0
// included (every number is held as a string starting with the byte 0x01
// followed by the number's text; ParseVarEntry reads them back as numbers);
// nullopt on syntax errors, with a message in `error`.
std::optional<nlohmann::json> ParseJsonPreservingNumbers(const std::string& text, std::string* error);

// The same entry read straight from its JSON text (exact numbers, no nlohmann round trip).
cw::hcl::Result<cw::hcl::Value, std::string> ParseVarEntryText(std::string_view entry_json);

// A --vars file: a JSON object of entries, in document order.
cw::hcl::Result<std::vector<std::pair<std::string, cw::hcl::Value>>, std::string> ParseVarsText(
    std::string_view vars_json);

// The whole `convert` subcommand on one input document: writes the output
// line to `out` and returns 0, or returns 2 with a message in `error` for
// unusable input (bad JSON, bad type, a value that does not fit its type).
int ConvertEntryJson(std::string_view input, std::string& out, std::string& error);

}  // namespace hcltool
