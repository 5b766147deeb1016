// Filtering of evaluation diagnostics and their conversion into protocol diagnostics.
#include "server/cw/diagnostics.h"

#include <unordered_set>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/path.h"

namespace cw::server {

namespace {

constexpr std::string_view kUnsupportedAttribute = "Unsupported attribute";
constexpr std::string_view kMissingOutputsDetail =
    "This object does not have an attribute named \"outputs\".";
constexpr std::string_view kFunctionCallFailed = "Error in function call";
constexpr std::string_view kParentFileNotFoundPrefix =
    "Call to function \"find_in_parent_folders\" failed: ParentFileNotFoundError";
constexpr std::string_view kUnknownVariable = "Unknown variable";
constexpr std::string_view kUnknownValuesDetail = "There is no variable named \"values\".";
// Names whose attributes the library may fail to resolve while the user is still typing
// them; "values" first, as a values file may be absent while editing.
constexpr std::array<std::string_view, 2> kUnresolvableKeywords = {"values", "local"};

nlohmann::ordered_json posJSON(const hcl::Pos& p) {
  return {{"Line", p.line}, {"Column", p.column}, {"Byte", p.byte}};
}

nlohmann::ordered_json rangeJSON(const std::optional<hcl::Range>& r) {
  if (!r) return nullptr;
  return {{"Filename", r->Filename()}, {"Start", posJSON(r->start)}, {"End", posJSON(r->end)}};
}

// The diagnostic as the log shows it.
nlohmann::ordered_json diagJSON(const hcl::Diagnostic& d) {
  return {{"Severity", static_cast<int>(d.severity)},
          {"Summary", d.summary},
          {"Detail", d.detail},
          {"Subject", rangeJSON(d.subject)},
          {"Context", rangeJSON(d.context)}};
}

bool isParentFileNotFoundDiag(const hcl::Diagnostic& d) {
  return d.summary == kFunctionCallFailed && d.detail.starts_with(kParentFileNotFoundPrefix);
}

// Line `index` (zero-based) of `text`, split at "\n" only; nullopt past the last line.
std::optional<std::string_view> lineAt(std::string_view text, int64_t index) {
  if (index < 0) return std::nullopt;
  size_t start = 0;
  for (int64_t i = 0; i < index; ++i) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) return std::nullopt;
    start = nl + 1;
  }
  const size_t nl = text.find('\n', start);
  return text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
}

// The zero-based line and the byte offset within it of an HCL position in `text`. The
// parser counts columns in characters; the byte offset is what the server side of the
// position conversion counts. A position that does not fit the text keeps its column.
lsp::Position serverPosition(const hcl::Pos& p, std::string_view text) {
  const uint32_t line = p.line > 0 ? static_cast<uint32_t>(p.line - 1) : 0;
  const uint32_t column = p.column > 0 ? static_cast<uint32_t>(p.column - 1) : 0;
  size_t lineStart = 0;
  for (uint32_t i = 0; i < line; ++i) {
    const size_t nl = text.find('\n', lineStart);
    if (nl == std::string_view::npos) return {line, column};
    lineStart = nl + 1;
  }
  if (p.byte < 0 || static_cast<size_t>(p.byte) < lineStart || static_cast<size_t>(p.byte) > text.size()) {
    return {line, column};
  }
  const size_t lineEnd = text.find('\n', lineStart);
  if (lineEnd != std::string_view::npos && static_cast<size_t>(p.byte) > lineEnd) return {line, column};
  return {line, static_cast<uint32_t>(static_cast<size_t>(p.byte) - lineStart)};
}

}  // namespace

bool IsMissingOutputDiag(const hcl::Diagnostic& d) {
  if (d.summary != kUnsupportedAttribute || d.detail != kMissingOutputsDetail) return false;
  return !d.subject || platform::Base(d.subject->Filename()) != "copperwick.hcl";
}

bool IsUnresolvableAttributeDiag(const hcl::Diagnostic& d, std::string_view text) {
  if (d.summary == kUnknownVariable && d.detail == kUnknownValuesDetail) return true;
  if (d.summary != kUnsupportedAttribute || !d.subject) return false;
  const std::optional<std::string_view> line = lineAt(text, int64_t{d.subject->start.line} - 1);
  if (!line) return false;
  const int64_t c = int64_t{d.subject->start.column} - 1;
  if (c < 0 || static_cast<size_t>(c) > line->size()) return false;
  for (std::string_view keyword : kUnresolvableKeywords) {
    if (keyword.size() > static_cast<size_t>(c)) continue;
    if (line->substr(static_cast<size_t>(c) - keyword.size(), keyword.size()) == keyword) return true;
  }
  return false;
}

namespace {

// Everything that tells two diagnostics apart for the editor.
std::string diagnosticKey(const hcl::Diagnostic& d) {
  auto range = [](const std::optional<hcl::Range>& r) {
    if (!r) return std::string("-");
    return r->Filename() + ":" + std::to_string(r->start.byte) + "-" + std::to_string(r->end.byte);
  };
  std::string key = std::to_string(static_cast<int>(d.severity));
  key.append(1, '\0').append(d.summary).append(1, '\0').append(d.detail).append(1, '\0');
  key.append(range(d.subject)).append(1, '\0').append(range(d.context));
  return key;
}

}  // namespace

std::vector<hcl::Diagnostic> FilterHCLDiags(logger::Logger& log,
                                            const std::vector<hcl::Diagnostic>& diagnostics,
                                            const std::string& fileName, std::string_view text) {
  std::vector<hcl::Diagnostic> kept;
  // The library evaluates some parts of a unit twice (the role options read
  // the locals before the whole file is decoded), so the same problem can
  // arrive twice; the editor should show it once.
  std::unordered_set<std::string> seen;
  auto keep = [&](const hcl::Diagnostic& d) {
    if (seen.insert(diagnosticKey(d)).second) kept.push_back(d);
  };
  for (const hcl::Diagnostic& d : diagnostics) {
    if (!d.subject) {
      keep(d);
      continue;
    }
    const bool debug = log.Enabled(logger::kDebug);
    const nlohmann::ordered_json shown = debug ? diagJSON(d) : nlohmann::ordered_json();
    log.Debug("Checking to see diag can be filtered.", "diag", shown, "filename", fileName);
    if (IsMissingOutputDiag(d)) {
      log.Debug("Filtering output missing diag", "diag", shown, "filename", fileName);
    } else if (isParentFileNotFoundDiag(d)) {
      log.Debug("Filtering parent file not found diag", "diag", shown, "filename", fileName);
    } else if (IsUnresolvableAttributeDiag(d, text)) {
      log.Debug("Filtering unresolvable attribute diag", "diag", shown, "filename", fileName);
    } else if (d.subject->Filename() == fileName) {
      keep(d);
    }
  }
  return kept;
}

std::vector<lsp::Diagnostic> HCLDiagsToLSPDiags(const std::vector<hcl::Diagnostic>& diagnostics,
                                                std::string_view text) {
  std::vector<lsp::Diagnostic> out;
  out.reserve(diagnostics.size());
  for (const hcl::Diagnostic& d : diagnostics) {
    lsp::Diagnostic p;
    if (d.subject) {
      p.range = lsp::Range{serverPosition(d.subject->start, text), serverPosition(d.subject->end, text)};
    }
    p.severity = static_cast<int>(d.severity);
    p.source = "HCL";
    p.message = d.summary + ": " + d.detail;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace cw::server
