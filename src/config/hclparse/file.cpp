// The parser layer: parsing by syntax with the cache, the diagnostics funnel, blocks and attributes.
#include "config/hclparse/file.h"

#include <exception>
#include <typeinfo>

#include "hcl/diagtext/native_source.h"
#include "hcl/json/parser.h"
#include "hcl/syntax/parser.h"
#include "hcl/syntax/static_analysis.h"
#include "platform/file_read.h"
#include "platform/terminal.h"
#include "support/goformat.h"

namespace cw::config::hclparse {
namespace {


// The syntax tree is kept alive through file->native, because the body and the source view are
// built from it. Its diagnostics are copied out to the caller.
std::shared_ptr<const HCLFile> parseNative(std::string_view content, const std::string& path, hcl::Diagnostics& diags) {
  auto native = std::make_shared<hcl::syntax::File>(hcl::syntax::ParseConfig(content, path));
  diags = native->diags;
  auto file = std::make_shared<HCLFile>();
  file->filename = path;
  file->body = hcl::NativeBody(*native);
  file->bytes = native->bytes;
  file->native = native;
  file->source = hcl::diagtext::NativeSourceFile(*native);
  return file;
}

// The lambda captures the JSON tree, and keep_alive holds the whole parse result. Together they
// keep the body and context lookups valid for as long as the HCLFile lives. The bytes are copied
// into a std::string.
std::shared_ptr<const HCLFile> parseJSON(std::string_view content, const std::string& path, hcl::Diagnostics& diags) {
  auto parsed = std::make_shared<hcl::json::File>(hcl::json::ParseFile(content, path));
  diags = parsed->diags;
  auto file = std::make_shared<HCLFile>();
  file->filename = path;
  file->body = parsed->body;
  file->bytes = std::string(parsed->bytes);
  file->source.bytes = parsed->bytes;
  std::shared_ptr<const hcl::json::Tree> tree = parsed->tree;
  file->source.context_at = [tree](int64_t offset) { return hcl::json::ContextString(*tree, offset); };
  file->keep_alive = parsed;
  return file;
}

// Points at the attribute's name range only, with no expression context.
hcl::Diagnostic invalidNameDiagnostic(const hcl::Attribute& attr) {
  return {hcl::Severity::Error, "Invalid value name",
          "A name must start with a letter and may contain only letters, digits, underscores, and dashes.",
          attr.name_range, std::nullopt};
}

}  // namespace

// Only the last path component, after the final / or \, is checked, and it must end in exactly
// ".json". For example, "dir/x.json" and ".json" give true, while "x.JSON" and "a.json/b" give
// false.
bool IsJSONPath(std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  std::string_view base = sep == std::string_view::npos ? path : path.substr(sep + 1);
  size_t dot = base.rfind('.');
  return dot != std::string_view::npos && base.substr(dot) == ".json";
}

// Wraps even a list of warnings alone as an Error.
Error WrapDiagnostics(hcl::Diagnostics diags) { return Error::Make<DiagnosticsError>(std::move(diags)); }

// Formats the config file, the recovered type and the recovered value into one text.
std::string PanicWhileParsingConfigError::Message() const {
  return Sprintf("Recovering panic while parsing '%s'. Got error of type '%v': %v",
                 {ConfigFile, RecoveredType, RecoveredValue});
}

// previous runs first, and its error ends the chain. A nullopt from previous reaches next as an
// empty list, so next still runs and can add its own diagnostics. The result of next is returned.
HandleDiagnosticsFunc appendHandleDiagnosticsFunc(HandleDiagnosticsFunc previous, HandleDiagnosticsFunc next) {
  if (!previous) return next;
  return [previous = std::move(previous), next = std::move(next)](const HCLFile* file, const hcl::Diagnostics& diags)
             -> std::pair<std::optional<hcl::Diagnostics>, Error> {
    auto [out, err] = previous(file, diags);
    if (err) return {std::move(out), err};
    if (!out) return next(file, hcl::Diagnostics());
    return next(file, *out);
  };
}

// Printing happens only when the list holds at least one error. A list of warnings alone is passed
// over without output.
Option WithDiagnosticsWriter(cwlog::Output writer, bool disableColor) {
  return [writer = std::move(writer), disableColor](Parser& p) {
    // The writer looks up sources in this parser's file cache when it prints, not when the option
    // is applied.
    DiagnosticsWriter print = p.GetDiagnosticsWriter(writer, disableColor);
    p.diagsWriterFunc_ = [print](const hcl::Diagnostics& diags) -> Error {
      if (!diags.HasErrors()) return {};
      return print(diags);
    };
  };
}

Option WithLogger(cwlog::Logger logger) {
  // Copies the logger into the parser; a later WithLogger replaces it.
  return [logger = std::move(logger)](Parser& p) { p.logger_ = logger; };
}

Option WithFileUpdate(FileUpdateFunc hook) {
  // Replaces any earlier hook; only the last WithFileUpdate takes effect.
  return [hook = std::move(hook)](Parser& p) { p.fileUpdateHandlerFunc_ = hook; };
}

Option WithDiagnosticsHandler(
    std::function<std::pair<std::optional<hcl::Diagnostics>, Error>(const HCLFile*, const hcl::Diagnostics&)> handler) {
  return [handler = std::move(handler)](Parser& p) {
    // Handlers chain rather than replace, and each one added runs after those added before it.
    p.handleDiagnosticsFunc_ = appendHandleDiagnosticsFunc(p.handleDiagnosticsFunc_, handler);
  };
}

// Options run in the order given, so for a single-value setting the last option wins. The parser
// is created inside a shared_ptr, which shared_from_this needs later.
std::shared_ptr<Parser> NewParser(const std::vector<Option>& options) {
  auto p = std::make_shared<Parser>(Parser::Token{});
  for (const Option& o : options) o(*p);
  return p;
}

// An empty input means no error. The handler may then rewrite the list, suppress it with nullopt,
// or fail. Any remaining non-empty list, even one of warnings alone, is printed if a writer is set
// and then returned as an error.
Error Parser::handleDiagnostics(const HCLFile* file, const hcl::Diagnostics& diags) const {
  if (diags.empty()) return {};
  hcl::Diagnostics list = diags;
  if (handleDiagnosticsFunc_) {
    auto [out, err] = handleDiagnosticsFunc_(file, diags);
    if (err) return err;
    if (!out) return {};
    list = std::move(*out);
  }
  // A handler that empties the list leaves nothing to report.
  if (list.empty()) return {};
  if (diagsWriterFunc_) {
    // An error from the writer replaces the diagnostics error.
    if (Error e = diagsWriterFunc_(list)) return e;
  }
  return WrapDiagnostics(std::move(list));
}

DiagnosticsWriter Parser::GetDiagnosticsWriter(cwlog::Output writer, bool disableColor) const {
  hcl::TextWriterOptions options;
  // Color requires both that it is not disabled and that standard error is a terminal. The width
  // is taken from standard output.
  options.color = !disableColor && platform::IsTerminal(platform::StandardStream::Error);
  options.width = static_cast<size_t>(platform::TerminalWidth(platform::StandardStream::Output));
  // The writer lives in this parser's options, so the parser outlives it.
  const Parser* self = this;
  // Sources are resolved by file name at write time. A name missing from files_ yields nullptr, so
  // that diagnostic is written without source context.
  hcl::TextDiagnosticWriter text([self](const std::string& name) -> const hcl::SourceFile* {
    auto it = self->files_.find(name);
    return it == self->files_.end() ? nullptr : &it->second->source;
  }, options);
  return [text = std::move(text), writer = std::move(writer)](const hcl::Diagnostics& diags) -> Error {
    // All diagnostics are rendered into one string and handed to the writer in a single call; with
    // no writer the text is dropped.
    std::string out;
    text.WriteAll(diags, out);
    return writer ? writer(out) : Error();
  };
}

std::pair<std::shared_ptr<const HCLFile>, hcl::Diagnostics> Parser::parseCached(std::string_view content,
                                                                                const std::string& configPath) {
  // The cache is keyed by path only. A second call with the same path returns the earlier parse,
  // ignores the new content, and reports no diagnostics.
  auto cached = files_.find(configPath);
  if (cached != files_.end()) return {cached->second, {}};
  hcl::Diagnostics diags;
  auto file = IsJSONPath(configPath) ? parseJSON(content, configPath, diags) : parseNative(content, configPath, diags);
  // The file is cached even when parsing produced errors, so a repeat call returns it with no
  // diagnostics.
  files_[configPath] = file;
  return {file, std::move(diags)};
}

std::pair<std::shared_ptr<File>, Error> Parser::ParseFromFile(const std::string& configPath) {
  auto [content, err] = platform::ReadFile(configPath);
  if (err) {
    // A read failure is logged and returned as is, and nothing is cached for the path.
    logger_.Warnf("Error reading file %s: %v", configPath, err);
    return {nullptr, err};
  }
  return ParseFromBytes(content, configPath);
}

std::pair<std::shared_ptr<File>, Error> Parser::ParseFromString(std::string_view text, const std::string& configPath) {
  // Parses the text exactly like bytes read from disk, including the cache lookup by path.
  return ParseFromBytes(text, configPath);
}

// Any exception during parsing or diagnostics handling becomes a PanicWhileParsingConfigError
// carrying the exception text, its type name and the path.
std::pair<std::shared_ptr<File>, Error> Parser::ParseFromBytes(std::string_view content, const std::string& configPath) {
  try {
    auto [hclFile, diags] = parseCached(content, configPath);
    // The File is made before diagnostics are checked. shared_from_this requires the parser to be
    // owned by a shared_ptr, as NewParser arranges.
    auto file = std::make_shared<File>(shared_from_this(), hclFile, configPath);
    // Only whether an error came back is checked. The result is a fresh wrap of the original
    // diagnostics, not of the handler's output.
    if (handleDiagnostics(hclFile.get(), diags)) {
      logger_.Warnf("Failed to parse HCL in file %s: %v", configPath, hcl::ErrorText(diags));
      return {nullptr, WrapDiagnostics(diags)};
    }
    return {file, {}};
  } catch (const std::exception& e) {
    return {nullptr, Error::Make<PanicWhileParsingConfigError>(e.what(), typeid(e).name(), configPath)};
  } catch (...) {
    return {nullptr, Error::Make<PanicWhileParsingConfigError>("unknown failure", "unknown", configPath)};
  }
}

Error File::Update(std::string_view content) {
  // Erasing first forces parseCached to parse the new content instead of returning the cached
  // tree.
  parser_->files_.erase(configPath_);
  auto [fresh, err] = parser_->ParseFromBytes(content, configPath_);
  // On failure, file_ keeps the old tree, while the cache may already hold the new parse.
  if (err) return err;
  file_ = fresh->file_;
  return {};
}

std::pair<std::vector<Block>, Error> File::Blocks(const std::string& blockType, bool isMultipleAllowed) {
  hcl::BodySchema schema;
  schema.blocks.push_back({blockType, {}});
  // PartialContent reads only the requested block type and leaves other content unclaimed.
  hcl::PartialContentResult read = body()->PartialContent(schema);
  if (Error e = HandleDiagnostics(read.diags)) return {{}, e};
  std::vector<Block> out;
  for (const hcl::Block& b : read.content.blocks)
    if (b.type == blockType) out.emplace_back(shared_from_this(), b);
  // Duplicates are rejected only when the caller disallows them. The diagnostic has no source
  // range.
  if (out.size() > 1 && !isMultipleAllowed) {
    hcl::Diagnostics multiple;
    multiple.Add({hcl::Severity::Error, Sprintf("Multiple %s block", {blockType}),
                  Sprintf("Copperwick currently does not support multiple %[1]s blocks in a single config. "
                          "Consolidate to a single %[1]s block.",
                          {blockType}),
                  std::nullopt, std::nullopt});
    return {{}, WrapDiagnostics(std::move(multiple))};
  }
  return {std::move(out), {}};
}

namespace {

std::pair<Attributes, Error> justAttributes(const std::shared_ptr<File>& file, const hcl::Body& body) {
  hcl::AttributesResult read = body.JustAttributes();
  // A failure from the diagnostics handler ends the read with no attributes returned.
  if (Error e = file->HandleDiagnostics(read.diags)) return {{}, e};
  Attributes out;
  out.reserve(read.attributes.size());
  // Every attribute shares read.keep_alive, so its expression stays valid after this function
  // returns.
  for (const hcl::Attribute& a : read.attributes) out.emplace_back(file, a, read.keep_alive);
  // The first invalid name is reported; the attributes are returned anyway.
  for (const Attribute& a : out)
    if (a.ValidateIdentifier()) break;
  return {std::move(out), {}};
}

}  // namespace

// Reads the top-level body of the file.
std::pair<Attributes, Error> File::JustAttributes() { return justAttributes(shared_from_this(), *body()); }

std::pair<Attributes, Error> Block::JustAttributes() const {
  // Reads the block's own body, under the same rules as the file-level read.
  return justAttributes(file_, *block_.body);
}

Error Attribute::ValidateIdentifier() const {
  // A valid name returns no error before any diagnostic is built.
  if (hcl::syntax::IsIdentifier(attr_.name)) return {};
  hcl::Diagnostics diags;
  diags.Add(invalidNameDiagnostic(attr_));
  // Whether an invalid name becomes an error depends on the parser's handler chain.
  return file_->HandleDiagnostics(diags);
}

std::pair<hcl::Value, Error> Attribute::Value(const hcl::EvalContext* ctx) const {
  hcl::EvalResult r = attr_.expr.Value(ctx);
  // The value is returned even when the diagnostics produce an error, so callers must check the
  // error first.
  return {std::move(r.value), file_->HandleDiagnostics(r.diags)};
}

}  // namespace cw::config::hclparse
