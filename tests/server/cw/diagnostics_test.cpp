// Which evaluation diagnostics reach the editor, and their protocol form.
#include "server/cw/diagnostics.h"

#include "server/cw/analysis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/cw/state.h"
#include "store_fixture.h"
#include "test_log.h"

namespace cw::server {
namespace {

constexpr const char* kOther = "/w/root.hcl";

// A diagnostic whose subject starts at one-based `line`:`column` of `file`, with the byte
// offset given (the filter reads lines and columns; the conversion reads bytes).
hcl::Diagnostic diag(const char* summary, std::string detail, const char* file = kUnitFile,
                     int32_t line = 1, int32_t column = 1, int32_t byte = 0) {
  hcl::Diagnostic d;
  d.summary = summary;
  d.detail = std::move(detail);
  if (file != nullptr) {
    hcl::Pos start{line, column, byte};
    hcl::Pos end{line, column + 1, byte + 1};
    d.subject = hcl::Range{hcl::FileName::Intern(file), start, end};
  }
  return d;
}

TEST(FilterHCLDiagsTest, KeepsWhatTheEditorCanActOn) {
  // Subjects of the reference cases start at the dot of the failing step.
  const std::string text =
      "a = local.nope\n"
      "b = values.nope\n"
      "c = dependency.vpc.outputs\n"
      "d = \"é\".local.x\n"
      "e = 1\n";
  const std::string missingOutputs = "This object does not have an attribute named \"outputs\".";
  const std::string parentNotFound =
      "Call to function \"find_in_parent_folders\" failed: ParentFileNotFoundError";
  struct Case {
    const char* name;
    hcl::Diagnostic diagnostic;
    bool kept;
    const char* logged;  // the filtering line, if any
  };
  const Case cases[] = {
      {"no subject", diag("Oops", "d", nullptr), true, nullptr},
      {"located in the document", diag("Call to unknown function", "x", kUnitFile, 5, 5), true, nullptr},
      {"located in another file", diag("Call to unknown function", "x", kOther), false, nullptr},
      {"missing outputs in a file of another name",
       diag("Unsupported attribute", missingOutputs, kOther, 3, 19), false, "Filtering output missing diag"},
      {"missing outputs in another unit file is only dropped as foreign",
       diag("Unsupported attribute", missingOutputs, "/w/other/copperwick.hcl", 5, 1), false, nullptr},
      {"missing outputs in the document itself",
       diag("Unsupported attribute", missingOutputs, kUnitFile, 3, 19), true, nullptr},
      {"parent file not found, whatever follows",
       diag("Error in function call", parentNotFound + ": could not find a root.hcl in any of the parent folders of /w"),
       false, "Filtering parent file not found diag"},
      {"a shorter prefix is not enough",
       diag("Error in function call", parentNotFound.substr(0, 60)), true, nullptr},
      {"undefined local", diag("Unsupported attribute", "any", kUnitFile, 1, 10), false,
       "Filtering unresolvable attribute diag"},
      {"undefined values attribute", diag("Unsupported attribute", "any", kUnitFile, 2, 11), false,
       "Filtering unresolvable attribute diag"},
      {"values not defined", diag("Unknown variable", "There is no variable named \"values\".", kUnitFile, 2, 5),
       false, "Filtering unresolvable attribute diag"},
      {"another unknown variable", diag("Unknown variable", "There is no variable named \"foo\".", kUnitFile, 2, 5),
       true, nullptr},
      {"dependency attribute", diag("Unsupported attribute", "any", kUnitFile, 3, 19), true, nullptr},
      {"multi-byte text before the step: the column misses the keyword",
       diag("Unsupported attribute", "any", kUnitFile, 4, 14), true, nullptr},
      {"column past the end of the line", diag("Unsupported attribute", "any", kUnitFile, 5, 90), true, nullptr},
      {"line past the end of the text", diag("Unsupported attribute", "any", kUnitFile, 40, 3), true, nullptr},
      {"keyword test reads the document's line even for other files",
       diag("Unsupported attribute", "any", kOther, 1, 10), false, "Filtering unresolvable attribute diag"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    std::vector<hcl::Diagnostic> kept = FilterHCLDiags(log.get(), {c.diagnostic}, kUnitFile, text);
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
    EXPECT_EQ(log.With("Checking to see diag can be filtered.").size(), c.diagnostic.subject ? 1u : 0u)
        << c.name;
    if (c.logged != nullptr) {
      ASSERT_EQ(log.With(c.logged).size(), 1u) << c.name;
      EXPECT_EQ(log.With(c.logged)[0]["filename"], kUnitFile) << c.name;
      EXPECT_EQ(log.With(c.logged)[0]["diag"]["Summary"], c.diagnostic.summary) << c.name;
    }
  }
}

TEST(FilterHCLDiagsTest, KeepsTheOrderReceived) {
  CapturedLog log;
  std::vector<hcl::Diagnostic> kept =
      FilterHCLDiags(log.get(),
                     {diag("first", "", kUnitFile), diag("dropped", "", kOther), diag("second", "", nullptr)},
                     kUnitFile, "x = 1\n");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].summary, "first");
  EXPECT_EQ(kept[1].summary, "second");
}

TEST(HCLDiagsToLSPDiagsTest, ProtocolForm) {
  // "é" is two bytes: the subject after it starts at column 9 but byte 9 of its line.
  const std::string text = "a = 1\nb = \"é\" + x\n";
  hcl::Diagnostic warning = diag("Deprecated", "", kUnitFile, 2, 11, 6 + 11);
  warning.severity = hcl::Severity::Warning;
  hcl::Diagnostic invalid = diag("Odd", "d", nullptr);
  invalid.severity = hcl::Severity::Invalid;
  std::vector<lsp::Diagnostic> out =
      HCLDiagsToLSPDiags({diag("Bad", "Details here.", kUnitFile, 1, 5, 4), warning, invalid}, text);
  lsp::Json j = out;
  EXPECT_EQ(j.dump(),
            R"([{"range":{"start":{"line":0,"character":4},"end":{"line":0,"character":5}},)"
            R"("severity":1,"source":"HCL","message":"Bad: Details here."},)"
            R"({"range":{"start":{"line":1,"character":11},"end":{"line":1,"character":12}},)"
            R"("severity":2,"source":"HCL","message":"Deprecated: "},)"
            R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},)"
            R"("source":"HCL","message":"Odd: d"}])");
  EXPECT_EQ(lsp::Json(HCLDiagsToLSPDiags({}, text)).dump(), "[]");
}

TEST(StateDiagnosticsTest, UnitEvaluationPublishesFilteredDiagnosticsInTheClientsEncoding) {
  CapturedLog log;
  State state;
  // The broken call stands after a two-byte, one-UTF-16-unit character.
  const std::string text =
      "locals {\n"
      "  name = \"é\"\n"
      "  bad  = \"é\" == nope(1)\n"
      "}\n"
      "inputs = { a = local.undefined }\n";
  // The locals are evaluated once for the role options and once for the whole file, and
  // each evaluation reports the call.
  std::vector<lsp::Diagnostic> diags = state.OpenDocument(log.get(), kUnitURI, text);
  ASSERT_FALSE(diags.empty());
  for (const lsp::Diagnostic& d : diags) {
    EXPECT_EQ(Str(d.range), "2:16-2:20");
    EXPECT_EQ(d.severity, 1);
    EXPECT_EQ(d.message,
              "Call to unknown function: There is no function named \"nope\". Did you mean \"one\"?");
  }
  EXPECT_EQ(log.With("Error parsing Copperwick config").size(), 1u);

  // Values files and unknown files are never evaluated, syntax errors included.
  EXPECT_TRUE(state.OpenDocument(log.get(), "file:///w/copperwick.values.hcl", "x = {\n").empty());
  EXPECT_TRUE(state.OpenDocument(log.get(), "file:///w/Copperwick.hcl", "x = nope(\n").empty());
  // A fixed call publishes nothing.
  EXPECT_TRUE(state.UpdateDocument(log.get(), kUnitURI, "locals {\n  bad = upper(\"x\")\n}\n").empty());
}

TEST(StateDiagnosticsTest, LibraryLogFollowsTheServersLevel) {
  struct Case {
    logger::LogLevel server;
    cwlog::Level library;
  };
  const Case cases[] = {{logger::kDebug - 1, cwlog::Level::Debug}, {logger::kDebug, cwlog::Level::Debug},
                        {logger::kInfo, cwlog::Level::Info},       {logger::kInfo + 2, cwlog::Level::Warn},
                        {logger::kWarn, cwlog::Level::Warn},       {logger::kError, cwlog::Level::Error},
                        {logger::kError + 3, cwlog::Level::Error}};
  for (const Case& c : cases) EXPECT_EQ(LibraryLevel(c.server), c.library) << c.server;
}

}  // namespace
}  // namespace cw::server

namespace cw::server {
namespace {

// The library reads a unit's locals twice (role options, then the whole
// file), so the same problem arrives twice; the editor gets it once, while
// problems that differ only in place stay apart.
TEST(FilterHCLDiags, RepeatedDiagnosticIsPublishedOnce) {
  auto at = [](int32_t from, int32_t to) {
    return hcl::Range{hcl::FileName::Intern("/u/copperwick.hcl"), {1, from + 1, from}, {1, to + 1, to}};
  };
  hcl::Diagnostic call{hcl::Severity::Error, "Call to unknown function", "There is no function named \"nope\".",
                       at(4, 8), std::nullopt};
  hcl::Diagnostic elsewhere = call;
  elsewhere.subject = at(10, 14);
  CapturedLog log;
  auto kept = FilterHCLDiags(log.get(), {call, call, elsewhere, call}, "/u/copperwick.hcl", "a = nope(1) + nope(2)\n");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].subject->start.byte, 10);
}

}  // namespace
}  // namespace cw::server

namespace cw::server {
namespace {

// A unit may read a secret from a file and mark it sensitive; the debug log
// of its evaluation must not keep it.
TEST(StateDiagnosticsTest, DebugLogKeepsNoEvaluatedSecret) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cw-secret-log-test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "secret.txt") << "hunter2-from-file";
  CapturedLog log(logger::kDebug);
  State state;
  const std::string uri = "file://" + (dir / "copperwick.hcl").string();
  state.OpenDocument(log.get(), uri,
                     "locals {\n  pw = sensitive(file(\"secret.txt\"))\n}\ninputs = {\n  password = local.pw\n}\n");
  ASSERT_FALSE(log.With("Config").empty());
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("hunter2-from-file"), std::string::npos) << line;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cw::server
