// The unit and stack evaluation of one document: library logger, parsing context, evaluation, filtered diagnostics.
#include "server/cw/analysis.h"

#include "config/builtins_process.h"
#include "config/hclparse/file.h"
#include "config/stack.h"
#include "config/unit_pipeline.h"
#include "cwlog/formatter.h"
#include "platform/path.h"
#include "server/cw/diagnostics.h"

namespace cw::server {

// The checks run from lowest to highest, so a level between two named ones maps to the higher
// library level. A level above kInfo and at most kWarn gives Warn, and anything above kWarn gives
// Error.
cwlog::Level LibraryLevel(logger::LogLevel level) {
  if (level <= logger::kDebug) return cwlog::Level::Debug;
  if (level <= logger::kInfo) return cwlog::Level::Info;
  if (level <= logger::kWarn) return cwlog::Level::Warn;
  return cwlog::Level::Error;
}

cwlog::Logger NewCWLogger(logger::Logger& log) {
  cwlog::Output output = cwlog::StandardError();
  // With a server sink, library records go into the same writer as the server's own; otherwise
  // they stay on standard error.
  if (logger::Sink* sink = log.Writer()) {
    // A failed write of a log record is ignored, as for the server's own records.
    output = [sink](std::string_view bytes) {
      sink->Write(bytes);
      // An empty Error tells the library the write succeeded, whatever the sink did with the
      // bytes.
      return Error();
    };
  }
  // The level is read from the server once, here, so this logger keeps it for its whole analysis.
  return cwlog::New({cwlog::WithOutput(std::move(output)), cwlog::WithLevel(LibraryLevel(log.Level())),
                     cwlog::WithFormatter(std::make_shared<cwlog::PlaceholderFormatter>(
                         cwlog::NewJSONFormatPlaceholders()))});
}

config::ParsingContextPtr NewEditorParsingContext(const cwlog::Logger& libraryLogger,
                                                  const std::string& fileName,
                                                  std::shared_ptr<std::vector<hcl::Diagnostic>> collected) {
  config::ParsingContextPtr ctx = config::NewParsingContext(libraryLogger);
  ctx->CopperwickConfigPath = fileName;
  ctx->WorkingDir = platform::Dir(fileName);
  // SkipOutput keeps dependency outputs from being fetched, the folder limit bounds the search up
  // parent folders, and both discard writers keep command output from reaching the editor.
  ctx->SkipOutput = true;
  ctx->MaxFoldersToCheck = 100;
  ctx->Writers.Writer = config::DiscardWriter();
  ctx->Writers.ErrWriter = config::DiscardWriter();
  // The library's own handling goes on as if this handler were not there.
  ctx->ParserOptions.push_back(config::hclparse::WithDiagnosticsHandler(
      [collected = std::move(collected)](const config::hclparse::HCLFile*, const hcl::Diagnostics& diags)
          -> std::pair<std::optional<hcl::Diagnostics>, Error> {
        // `collected` is shared with the caller through the shared pointer, so the caller reads
        // these copies after the parse returns.
        for (const hcl::Diagnostic& d : diags) collected->push_back(d);
        return {diags, Error()};
      }));
  return ctx;
}

UnitAnalysis ParseCopperwickBuffer(const config::CallContext& call, logger::Logger& log,
                                   const std::string& fileName, std::string_view text) {
  // Each call builds its own logger and collection, so diagnostics from one analysis never mix
  // with another's.
  const cwlog::Logger libraryLogger = NewCWLogger(log);
  auto collected = std::make_shared<std::vector<hcl::Diagnostic>>();
  const config::ParsingContextPtr ctx = NewEditorParsingContext(libraryLogger, fileName, collected);
  // The configuration is kept even when err is set, and err itself only goes to the log.
  auto [config, err] = config::ParseConfigString(call, *ctx, libraryLogger, fileName, text);
  if (err) log.Error("Error parsing Copperwick config", "error", logger::Err{err.Message()});
  UnitAnalysis out;
  out.config = std::move(config);
  // Only diagnostics gathered by the handler are published, filtered for this file and converted
  // to line and byte ranges of `text`.
  out.diagnostics = HCLDiagsToLSPDiags(FilterHCLDiags(log, *collected, fileName, text), text);
  return out;
}

StackAnalysis ParseStackBuffer(const config::CallContext& call, logger::Logger& log,
                               const std::string& fileName, std::string_view text) {
  const cwlog::Logger libraryLogger = NewCWLogger(log);
  auto collected = std::make_shared<std::vector<hcl::Diagnostic>>();
  const config::ParsingContextPtr ctx = NewEditorParsingContext(libraryLogger, fileName, collected);
  // Unlike ParseConfigString, this call takes the logger before the context.
  auto [config, err] = config::ReadStackConfigString(call, libraryLogger, *ctx, fileName, text);
  if (err) log.Error("Error parsing stack config", "error", logger::Err{err.Message()});
  StackAnalysis out;
  out.config = std::move(config);
  out.diagnostics = HCLDiagsToLSPDiags(FilterHCLDiags(log, *collected, fileName, text), text);
  return out;
}

}  // namespace cw::server
