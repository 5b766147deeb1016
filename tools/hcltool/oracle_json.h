// JSON text in the exact byte form the HCL oracle prints, so outputs can be diffed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hcl/diag/diagnostic.h"

namespace hcltool {

// Appends s as a JSON string escaped like Go's encoding/json: \" \\ \n \r \t,
// other bytes below 0x20 as \u00xx, < > & as \u003c \u003e \u0026,
// U+2028/U+2029 escaped, each byte of invalid UTF-8 as \ufffd.
void AppendJsonString(std::string& out, std::string_view s);

void AppendPos(std::string& out, const cw::hcl::Pos& pos);
void AppendRange(std::string& out, const cw::hcl::Range& range);
// Writes `null` when the range is absent.
void AppendOptionalRange(std::string& out, const std::optional<cw::hcl::Range>& range);
// {"severity":N,"summary":S,"detail":S,"subject":range|null,"context":range|null}
void AppendDiagnostic(std::string& out, const cw::hcl::Diagnostic& d);
// [diagnostic,...]
void AppendDiagnostics(std::string& out, const cw::hcl::Diagnostics& ds);

}  // namespace hcltool
