// Diagnostics as text: the one-line error form and the writer that shows source lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "hcl/diag/diagnostic.h"

namespace cw::hcl {

// "file:line,col-col" for a range on one line, "file:line,col-line,col"
// otherwise, as messages quote ranges.
std::string RangeText(const Range& range);

// "file:line,col-col: summary; detail" ("<nil>" for the range when there is
// no subject); warnings read the same as errors.
std::string ErrorText(const Diagnostic& diag);
// The first diagnostic's text, followed by ", and N other diagnostic(s)"
// when there are more; "no diagnostics" for an empty list.
std::string ErrorText(const Diagnostics& diags);

// What the text writer needs to know of one source file. The syntax layers
// build it from a parsed file (the file must outlive it).
struct SourceFile {
  // The file's text as parsed.
  std::string_view bytes;
  // The name of the construct around a byte offset, shown as "in NAME"
  // (for the native syntax, the top-level block's type and quoted labels);
  // "" when there is none. May be unset.
  std::function<std::string(int64_t offset)> context_at;
};

// Finds the source of a file by the name its ranges carry; nullptr when the
// file is not known (its diagnostics are then printed without source lines).
using SourceFileLookup = std::function<const SourceFile*(const std::string& filename)>;

struct TextWriterOptions {
  // Details are word-wrapped at this many characters; 0 leaves them as they are.
  size_t width = 0;
  // ANSI colours: the severity in red or yellow, the subject's text bold and
  // underlined in the source lines.
  bool color = false;
};

// Renders diagnostics the way the reference's text writer does:
//
//   Error: SUMMARY
//
//     on FILE line N, in BLOCK:
//      N: source line
//
//   DETAIL
//
// The source lines are those the subject and context ranges touch (blank
// lines are skipped); the header and lines appear only when the subject's
// file is known.
class TextDiagnosticWriter {
 public:
  TextDiagnosticWriter(SourceFileLookup files, TextWriterOptions options);

  // Appends one diagnostic's text to out.
  void Write(const Diagnostic& diag, std::string& out) const;
  // Appends every diagnostic's text to out, in order.
  void WriteAll(const Diagnostics& diags, std::string& out) const;

 private:
  void writeSource(const Diagnostic& diag, const SourceFile& file, std::string& out) const;

  SourceFileLookup files_;
  TextWriterOptions options_;
};

}  // namespace cw::hcl
