// The parser layer: syntax by name, the cache, the handler chain and writer, blocks and attributes.
#include "config/hclparse/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cw::config::hclparse {
namespace {

using DiagsResult = std::pair<std::optional<hcl::Diagnostics>, Error>;

// A handler that records every list it sees and returns it unchanged.
Option recordingHandler(std::vector<hcl::Diagnostics>& seen) {
  // The lambda holds `seen` by reference, so the vector must outlive every parser built with this
  // option. Returning `d` with an empty error hands the same list on unchanged to the next handler
  // and then to the caller.
  return WithDiagnosticsHandler([&seen](const HCLFile*, const hcl::Diagnostics& d) -> DiagsResult {
    seen.push_back(d);
    return {d, {}};
  });
}

// The cases expect JSON syntax only when the whole path ends in lower-case ".json". A ".json"
// directory, ".json" before ".hcl", upper-case ".JSON" and a bare "json" all stay native.
TEST(ParseFromBytes, SyntaxFollowsTheJsonExtensionOnly) {
  struct Case {
    const char* path;
    bool json;
  };
  // "unit\\x.json" counts as JSON because only the end of the string matters, whatever separator
  // comes before it. "json" has no dot, so it is parsed as native syntax.
  const Case cases[] = {
      {"unit/copperwick.hcl.json", true},      {"unit/copperwick.hcl.JSON", false},
      {"unit/copperwick.json.hcl", false},     {"unit.json/copperwick.hcl", false},
      {"unit\\x.json", true},                  {"json", false},
  };
  for (const Case& c : cases) {
    // Each case gets its own parser, so the per-path cache shown in the next test cannot hand back
    // another case's file.
    auto parser = NewParser();
    // Valid in JSON, an error in the native syntax, and the reverse.
    std::string_view text = c.json ? "{\"a\": 1}" : "a = 1\n";
    auto [file, err] = parser->ParseFromString(text, c.path);
    ASSERT_FALSE(err) << c.path << ": " << err.Message();
    // The text only parses without error in the expected syntax, and `native` is null only for a
    // JSON parse. Together these two checks show which syntax was chosen.
    EXPECT_EQ(file->HCL().native == nullptr, c.json) << c.path;
  }
}

// The cache is keyed by path. The second call's "b = 2" is ignored and the first parse comes back.
// Update replaces the cached content, so a later parse of the same path returns "c = 3" rather
// than "d = 4".
TEST(ParseFromBytes, SamePathReturnsTheCachedParseUntilUpdated) {
  auto parser = NewParser();
  auto [first, e1] = parser->ParseFromString("a = 1\n", "/u/copperwick.hcl");
  auto [second, e2] = parser->ParseFromString("b = 2\n", "/u/copperwick.hcl");
  ASSERT_FALSE(e1 || e2);
  EXPECT_EQ(second->Content(), "a = 1\n");
  // Update returns an Error, and a false value means it succeeded.
  ASSERT_FALSE(second->Update("c = 3\n"));
  EXPECT_EQ(second->Content(), "c = 3\n");
  auto [third, e3] = parser->ParseFromString("d = 4\n", "/u/copperwick.hcl");
  EXPECT_EQ(third->Content(), "c = 3\n");
}

TEST(HandleDiagnostics, ChainWriterAndSuppression) {
  std::string printed;
  auto writer = WithDiagnosticsWriter(
      [&](std::string_view b) {
        printed.append(b);
        return Error();
      },
      true);
  std::vector<hcl::Diagnostics> seen;

  // A pass-through handler changes nothing: the writer prints, the caller gets the error.
  auto parser = NewParser({writer, recordingHandler(seen)});
  // "a = \n" has no value after the equals sign, so parsing yields an error diagnostic. With only
  // a pass-through handler, no file is returned and the error is a DiagnosticsError.
  auto [file, err] = parser->ParseFromString("a = \n", "/u/broken.hcl");
  EXPECT_FALSE(file);
  ASSERT_TRUE(err);
  ASSERT_TRUE(err.Is<DiagnosticsError>());
  // The handler ran exactly once for this parse.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_NE(printed.find("Error: "), std::string::npos) << printed;

  // A handler returning no list suppresses: no print, no error.
  printed.clear();
  // A handler that returns neither a list nor an error suppresses everything: the broken file is
  // returned and nothing is printed. The writer comes first in the option list, yet it still
  // prints nothing, so printing depends on what the chain returns.
  auto quiet = NewParser(
      {writer, WithDiagnosticsHandler([](const HCLFile*, const hcl::Diagnostics&) -> DiagsResult { return {}; })});
  auto [qfile, qerr] = quiet->ParseFromString("a = \n", "/u/broken.hcl");
  EXPECT_TRUE(qfile);
  EXPECT_FALSE(qerr);
  EXPECT_TRUE(printed.empty());
}

TEST(HandleDiagnostics, HandlersRunInOrderAndAnErrorStopsTheChain) {
  std::vector<std::string> order;
  // Handler a adds a warning to a copy of the list it got and returns that copy. b therefore
  // receives a's output, not the original parse list.
  auto a = WithDiagnosticsHandler([&](const HCLFile*, const hcl::Diagnostics& d) -> DiagsResult {
    order.push_back("a");
    hcl::Diagnostics more = d;
    more.Add({hcl::Severity::Warning, "from a", "", std::nullopt, std::nullopt});
    return {more, {}};
  });
  size_t bSaw = 0;
  auto b = WithDiagnosticsHandler([&](const HCLFile*, const hcl::Diagnostics& d) -> DiagsResult {
    order.push_back("b");
    bSaw = d.size();
    return {d, {}};
  });
  auto parser = NewParser({a, b});
  parser->ParseFromString("a = \n", "/u/x.hcl");
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
  // The 2 is the single parse error plus the "from a" warning added by handler a.
  EXPECT_EQ(bSaw, 2u);

  order.clear();
  // This handler returns an error and no list.
  auto failing = WithDiagnosticsHandler([&](const HCLFile*, const hcl::Diagnostics&) -> DiagsResult {
    order.push_back("fail");
    return {std::nullopt, Error::New("handler failed")};
  });
  // `failing` runs first, so `b` is never reached; `order` holds only "fail".
  auto stopped = NewParser({failing, b});
  auto [file, err] = stopped->ParseFromString("a = \n", "/u/x.hcl");
  EXPECT_EQ(order, (std::vector<std::string>{"fail"}));
  // The caller gets the parse diagnostics, not the handler's error.
  EXPECT_TRUE(err.Is<DiagnosticsError>());
}

// A valid file is parsed, then a list holding only a warning is handed straight to
// HandleDiagnostics. The call still returns an error value, but the writer prints nothing.
TEST(HandleDiagnostics, WarningsOnlyAreStillAnErrorButNotPrinted) {
  std::string printed;
  auto parser = NewParser({WithDiagnosticsWriter(
      [&](std::string_view b) {
        printed.append(b);
        return Error();
      },
      true)});
  auto [file, err] = parser->ParseFromString("a = 1\n", "/u/x.hcl");
  hcl::Diagnostics warnings;
  warnings.Add({hcl::Severity::Warning, "careful", "detail", std::nullopt, std::nullopt});
  EXPECT_TRUE(file->HandleDiagnostics(warnings));
  EXPECT_TRUE(printed.empty());
}

// With the flag false, one remote_state block comes back normally. Two terraform blocks give an
// empty result plus an error whose text must match byte for byte. With the flag true, both blocks
// are returned. The attribute `x` is never counted as a block.
TEST(File, BlocksAndMultipleBlocks) {
  auto parser = NewParser();
  auto [file, err] = parser->ParseFromString("terraform {}\nx = 1\nterraform {}\nremote_state {}\n", "/u/x.hcl");
  ASSERT_FALSE(err);
  auto [one, e1] = file->Blocks("remote_state", false);
  EXPECT_FALSE(e1);
  EXPECT_EQ(one.size(), 1u);
  auto [two, e2] = file->Blocks("terraform", false);
  EXPECT_TRUE(two.empty());
  EXPECT_EQ(e2.Message(),
            "<nil>: Multiple terraform block; Copperwick currently does not support multiple terraform blocks in a "
            "single config. Consolidate to a single terraform block.");
  auto [both, e3] = file->Blocks("terraform", true);
  EXPECT_EQ(both.size(), 2u);
  EXPECT_FALSE(e3);
}

// JSON keys containing a space are not valid attribute names. JustAttributes still returns all
// three attributes and no error, but the handler is called once, and the first entry it sees is
// "Invalid value name".
TEST(File, JustAttributesReportsOnlyTheFirstInvalidName) {
  std::vector<hcl::Diagnostics> seen;
  auto parser = NewParser({recordingHandler(seen)});
  auto [file, err] = parser->ParseFromString("{\"a b\": 1, \"c d\": 2, \"ok\": 3}", "/u/x.hcl.json");
  ASSERT_FALSE(err);
  auto [attrs, aerr] = file->JustAttributes();
  EXPECT_FALSE(aerr);
  EXPECT_EQ(attrs.size(), 3u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][0].summary, "Invalid value name");
}

// Reading the missing file fails before any parse, so no diagnostics exist and the handler never
// runs. The logger's Warn level is enough to capture the "Error reading file" line.
TEST(ParseFromFile, UnreadableFileIsLoggedAndNoHandlerRuns) {
  std::string log;
  std::vector<hcl::Diagnostics> seen;
  auto logger = cwlog::New({cwlog::WithOutput([&](std::string_view b) {
                              log.append(b);
                              return Error();
                            }),
                            cwlog::WithLevel(cwlog::Level::Warn)});
  auto parser = NewParser({WithLogger(logger), recordingHandler(seen)});
  auto [file, err] = parser->ParseFromFile("/nonexistent/copperwick.hcl");
  EXPECT_FALSE(file);
  // The message follows the "open <path>: no such file or directory" form expected for a failed
  // file open.
  EXPECT_EQ(err.Message(), "open /nonexistent/copperwick.hcl: no such file or directory");
  EXPECT_TRUE(seen.empty());
  EXPECT_NE(log.find("Error reading file /nonexistent/copperwick.hcl: open"), std::string::npos) << log;
}

// Attribute::Value evaluates the expression in the given context and sends any diagnostics through
// the handler chain. "1 + 2" yields 3, while "nope" is an unknown variable.
TEST(Attribute, ValueGoesThroughTheHandlers) {
  std::vector<hcl::Diagnostics> seen;
  auto parser = NewParser({recordingHandler(seen)});
  auto [file, err] = parser->ParseFromString("a = 1 + 2\nb = nope\n", "/u/x.hcl");
  auto [attrs, aerr] = file->JustAttributes();
  ASSERT_EQ(attrs.size(), 2u);
  hcl::EvalContext ctx;
  ctx.Variables();
  auto [a, ea] = attrs[0].Value(&ctx);
  EXPECT_FALSE(ea);
  EXPECT_EQ(a.AsNumber().ToString(), "3");
  auto [b, eb] = attrs[1].Value(&ctx);
  EXPECT_TRUE(eb);
  // Only b's evaluation produced diagnostics; parsing and evaluating a produced none, so exactly
  // one list was recorded.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][0].summary, "Unknown variable");
}

}  // namespace
}  // namespace cw::config::hclparse
