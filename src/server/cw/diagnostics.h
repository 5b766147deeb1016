// The HCL problems of an evaluation that reach the editor: the filter for what the editor
// cannot act on, and the conversion into protocol diagnostics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hcl/diag/diagnostic.h"
#include "server/logger/logger.h"
#include "server/lsp/protocol.h"

namespace cw::server {

// The diagnostics worth publishing for the document `fileName` with text `text`, in the
// order received, each distinct diagnostic once. Kept: those without a subject, and those located in `fileName` (exact
// byte comparison) that are none of: a missing `outputs` of a dependency (outputs are
// never fetched while editing), a failed parent-folder search, or a `values.NAME` /
// `local.NAME` reference the library could not resolve. Dropped: everything located in
// another file (an include, a dependency's configuration).
std::vector<hcl::Diagnostic> FilterHCLDiags(logger::Logger& log,
                                            const std::vector<hcl::Diagnostic>& diagnostics,
                                            const std::string& fileName, std::string_view text);

// "Unsupported attribute" on `outputs` in a file whose base name is not "copperwick.hcl".
bool IsMissingOutputDiag(const hcl::Diagnostic& diagnostic);

// An unknown `values` variable, or an unsupported attribute whose subject starts directly
// after "values" or "local" on the subject's line of `text` (the analysed document's,
// whatever file the subject names; the column is used as a byte offset, and a column past
// the line's end is no match).
bool IsUnresolvableAttributeDiag(const hcl::Diagnostic& diagnostic, std::string_view text);

// One protocol diagnostic per input, in order: source "HCL", message "summary: detail",
// the HCL severity number, and the subject as a zero-based line and a byte offset within
// that line of `text` (the server side of the position conversion); 0:0-0:0 without a
// subject.
std::vector<lsp::Diagnostic> HCLDiagsToLSPDiags(const std::vector<hcl::Diagnostic>& diagnostics,
                                                std::string_view text);

}  // namespace cw::server
