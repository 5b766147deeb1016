// Test fixture for the unit pipeline: real file trees in a temporary directory and an analysis set up as the language server sets it up.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/call_context.h"
#include "config/temp_tree.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/diag/diagnostic.h"

namespace cw::config::testing {

// One analysis of the document at `configPath`, with the language server's
// settings: dependency outputs skipped, command output discarded, a
// diagnostics handler that keeps every diagnostic, the log kept at debug level.
struct Analysis {
  explicit Analysis(const std::string& configPath) {
    logger = cwlog::New({cwlog::WithOutput([this](std::string_view b) {
                           log.append(b);
                           return Error();
                         }),
                         cwlog::WithLevel(cwlog::Level::Debug)});
    ctx = NewParsingContext(logger);
    ctx->CopperwickConfigPath = configPath;
    ctx->WorkingDir = std::filesystem::path(configPath).parent_path().string();
    ctx->SkipOutput = true;
    ctx->MaxFoldersToCheck = 100;
    auto discard = [](std::string_view) { return Error(); };
    ctx->Writers.Writer = discard;
    ctx->Writers.ErrWriter = discard;
    ctx->ParserOptions.push_back(hclparse::WithDiagnosticsHandler(
        [this](const hclparse::HCLFile*, const hcl::Diagnostics& d)
            -> std::pair<std::optional<hcl::Diagnostics>, Error> {
          for (const hcl::Diagnostic& one : d) diags.push_back(one);
          return {d, {}};
        }));
  }
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }
  std::vector<std::string> Details() const {
    std::vector<std::string> out;
    for (const auto& d : diags) out.push_back(d.detail);
    return out;
  }
  std::vector<std::string> Summaries() const {
    std::vector<std::string> out;
    for (const auto& d : diags) out.push_back(d.summary);
    return out;
  }

  std::string log;
  cwlog::Logger logger;
  std::vector<hcl::Diagnostic> diags;
  ParsingContextPtr ctx;
  CallContext call;
};

}  // namespace cw::config::testing
