// The parsing layer of configuration files: a parser with a file cache and hooks that see every diagnostic.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cwlog/logger.h"
#include "hcl/decode/body.h"
#include "hcl/decode/record.h"
#include "hcl/diag/diagnostic.h"
#include "hcl/diag/diagnostic_text.h"
#include "hcl/eval/context.h"
#include "hcl/syntax/tree.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config::hclparse {

// One parsed HCL file of either syntax, as the parser caches it. Immutable.
struct HCLFile {
  std::string filename;
  hcl::BodyPtr body;
  // The source text as parsed.
  std::string bytes;
  // The native-syntax tree, when the file is not JSON.
  std::shared_ptr<const hcl::syntax::File> native;
  // For the text diagnostics writer: bytes and the enclosing-block names.
  hcl::SourceFile source;
  // Keeps the JSON tree (or anything else the body refers to) alive.
  std::shared_ptr<const void> keep_alive;
};

// An error that wraps HCL diagnostics; its text is their error text.
struct DiagnosticsError : ErrorDetail {
  explicit DiagnosticsError(hcl::Diagnostics d) : diags(std::move(d)) {}
  std::string Message() const override { return hcl::ErrorText(diags); }
  hcl::Diagnostics diags;
};
Error WrapDiagnostics(hcl::Diagnostics diags);

// A crash inside the HCL parser (any exception or internal failure caught
// at this boundary) turned into an error.
struct PanicWhileParsingConfigError : ErrorDetail {
  PanicWhileParsingConfigError(std::string recovered, std::string type, std::string file)
      : RecoveredValue(std::move(recovered)), RecoveredType(std::move(type)), ConfigFile(std::move(file)) {}
  std::string Message() const override;
  std::string RecoveredValue, RecoveredType, ConfigFile;
};

// Whether `path` names a file in the JSON syntax: its extension (what
// follows the last full stop after the last slash or backslash) is exactly
// ".json". Every other file is read in the native syntax.
bool IsJSONPath(std::string_view path);

class Parser;
class File;

// The handler chain: gets the file and the diagnostics, returns the list to
// go on with, no list at all (the diagnostics are suppressed), or an error.
using HandleDiagnosticsFunc =
    std::function<std::pair<std::optional<hcl::Diagnostics>, Error>(const HCLFile* file, const hcl::Diagnostics& diags)>;
using DiagnosticsWriterFunc = std::function<Error(const hcl::Diagnostics& diags)>;
using FileUpdateFunc = std::function<Error(File& file)>;
// Writes text diagnostics; a failing write is returned.
using DiagnosticsWriter = std::function<Error(const hcl::Diagnostics& diags)>;

// Options change a parser as it is made (applied in order).
using Option = std::function<void(Parser& parser)>;

// Prints diagnostics lists that hold an error (others are ignored) with the
// text writer made when the option is applied; replaces an earlier writer.
Option WithDiagnosticsWriter(cwlog::Output writer, bool disableColor);
Option WithLogger(cwlog::Logger logger);
Option WithFileUpdate(FileUpdateFunc hook);
// Adds a handler at the end of the chain.
Option WithDiagnosticsHandler(std::function<std::pair<std::optional<hcl::Diagnostics>, Error>(
                                  const HCLFile* file, const hcl::Diagnostics& diags)>
                                  handler);

// The chain of `previous` then `next`: next sees what previous returned and
// is skipped when previous fails.
HandleDiagnosticsFunc appendHandleDiagnosticsFunc(HandleDiagnosticsFunc previous, HandleDiagnosticsFunc next);

// A parser: the file cache and the hooks. Used by one thread at a time;
// files keep their parser alive.
class Parser : public std::enable_shared_from_this<Parser> {
 public:
  // Parsers are made by NewParser only (files hold them by shared pointer).
  struct Token {};
  explicit Parser(Token) : logger_(cwlog::StandardLogger()) {}

  // (file, error): reads the whole file, then ParseFromBytes. A read failure
  // is logged as a warning and returned.
  std::pair<std::shared_ptr<File>, Error> ParseFromFile(const std::string& configPath);
  std::pair<std::shared_ptr<File>, Error> ParseFromString(std::string_view text, const std::string& configPath);
  // The ".json" extension (exactly, after the last path separator) selects
  // the JSON syntax, anything else the native syntax. A path already in
  // the cache returns the cached file. Parse diagnostics go through
  // handleDiagnostics; when that returns an error the parse diagnostics
  // come back as the error, with no file.
  std::pair<std::shared_ptr<File>, Error> ParseFromBytes(std::string_view content, const std::string& configPath);

  // The text diagnostics writer over this parser's file cache.
  DiagnosticsWriter GetDiagnosticsWriter(cwlog::Output writer, bool disableColor) const;

  // The funnel every diagnostic of this layer passes: handlers, then the
  // writer; the surviving list is returned as the error (also when it holds
  // only warnings). An empty list, or one the handlers suppress, is no error.
  Error handleDiagnostics(const HCLFile* file, const hcl::Diagnostics& diags) const;

  const cwlog::Logger& logger() const { return logger_; }
  const FileUpdateFunc& fileUpdateHandler() const { return fileUpdateHandlerFunc_; }

  // The cached files by path.
  const std::map<std::string, std::shared_ptr<const HCLFile>>& files() const { return files_; }

 private:
  friend class File;
  friend std::shared_ptr<Parser> NewParser(const std::vector<Option>& options);
  friend Option WithDiagnosticsWriter(cwlog::Output, bool);
  friend Option WithLogger(cwlog::Logger);
  friend Option WithFileUpdate(FileUpdateFunc);
  friend Option WithDiagnosticsHandler(
      std::function<std::pair<std::optional<hcl::Diagnostics>, Error>(const HCLFile*, const hcl::Diagnostics&)>);

  std::pair<std::shared_ptr<const HCLFile>, hcl::Diagnostics> parseCached(std::string_view content,
                                                                         const std::string& configPath);

  std::map<std::string, std::shared_ptr<const HCLFile>> files_;
  DiagnosticsWriterFunc diagsWriterFunc_;
  HandleDiagnosticsFunc handleDiagnosticsFunc_;
  FileUpdateFunc fileUpdateHandlerFunc_;
  cwlog::Logger logger_;
};

std::shared_ptr<Parser> NewParser(const std::vector<Option>& options = {});

class Block;
class Attribute;
using Attributes = std::vector<Attribute>;

// One parsed file and the parser whose hooks apply to it.
class File : public std::enable_shared_from_this<File> {
 public:
  File(std::shared_ptr<Parser> parser, std::shared_ptr<const HCLFile> file, std::string configPath)
      : parser_(std::move(parser)), file_(std::move(file)), configPath_(std::move(configPath)) {}

  const std::string& ConfigPath() const { return configPath_; }
  const HCLFile& HCL() const { return *file_; }
  std::shared_ptr<const HCLFile> HCLPtr() const { return file_; }
  Parser& parser() const { return *parser_; }
  // The source text.
  std::string_view Content() const { return file_->bytes; }

  Error HandleDiagnostics(const hcl::Diagnostics& diags) const { return parser_->handleDiagnostics(file_.get(), diags); }

  // Re-parses `content` under the same path (the cache entry is replaced);
  // other files of the parser keep their cached parse.
  Error Update(std::string_view content);

  // Decodes the whole body into `out` by its record table, after the
  // file-update hook; decode diagnostics go through the handlers.
  template <class R>
  Error Decode(R& out, const hcl::EvalContext* ctx) {
    if (const auto& hook = parser_->fileUpdateHandler()) {
      if (Error e = hook(*this)) return e;
    }
    hcl::Diagnostics diags = hcl::DecodeBody(*body(), ctx, out);
    return HandleDiagnostics(diags);
  }

  // The blocks of one type in source order; more than one is an error
  // ("Multiple X block") unless allowed.
  std::pair<std::vector<Block>, Error> Blocks(const std::string& blockType, bool isMultipleAllowed);
  // The body's attributes; the first invalid name is reported through the
  // handlers but does not fail the call.
  std::pair<Attributes, Error> JustAttributes();

  // The body, after any update.
  const hcl::BodyPtr& body() const { return file_->body; }
  // Replaces the body (the bare-include hook relabels blocks this way).
  void SetHCL(std::shared_ptr<const HCLFile> file) { file_ = std::move(file); }

 private:
  std::shared_ptr<Parser> parser_;
  std::shared_ptr<const HCLFile> file_;
  std::string configPath_;
};

// A block of a parsed file, with the file's operations.
class Block {
 public:
  Block(std::shared_ptr<File> file, hcl::Block block) : file_(std::move(file)), block_(std::move(block)) {}
  const hcl::Block& HCL() const { return block_; }
  File& file() const { return *file_; }
  std::pair<Attributes, Error> JustAttributes() const;

 private:
  std::shared_ptr<File> file_;
  hcl::Block block_;
};

// An attribute of a parsed file.
class Attribute {
 public:
  Attribute(std::shared_ptr<File> file, hcl::Attribute attr, std::shared_ptr<const void> keep)
      : file_(std::move(file)), attr_(attr), keep_(std::move(keep)) {}
  const hcl::Attribute& HCL() const { return attr_; }
  File& file() const { return *file_; }
  // The "Invalid value name" diagnostic through the handlers when the name
  // is not an identifier; what comes back, wrapped.
  Error ValidateIdentifier() const;
  // The expression's value, with its evaluation diagnostics through the handlers.
  std::pair<hcl::Value, Error> Value(const hcl::EvalContext* ctx) const;

 private:
  std::shared_ptr<File> file_;
  hcl::Attribute attr_;
  std::shared_ptr<const void> keep_;
};

}  // namespace cw::config::hclparse
