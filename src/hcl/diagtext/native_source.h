// The text diagnostic writer's view of a parsed native-syntax file.
#pragma once

#include <cstdint>
#include <string>

#include "hcl/diag/diagnostic_text.h"
#include "hcl/syntax/tree.h"

namespace cw::hcl::diagtext {

// The header of the top-level block whose range holds the byte offset: its
// type, then each label as a Go-quoted string (`resource "a" "b"`); "" when
// the offset is outside every top-level block.
std::string NativeContextAt(const syntax::File& file, int64_t offset);

// The file's bytes and NativeContextAt for the writer. Refers to `file`,
// which must outlive the result.
SourceFile NativeSourceFile(const syntax::File& file);

}  // namespace cw::hcl::diagtext
