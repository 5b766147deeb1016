// End-to-end transcripts of units that run programs and read the environment, through the built
// server: a failing command as a diagnostic, the server's empty environment map, the command bound
// setting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

class ProcessTranscript : public Transcript {
 protected:
  ProcessTranscript() : Transcript("cw_e2e_proc", Start::ByTest) {}
  void start(ServerOptions options = {}) { ASSERT_TRUE(startServer(std::move(options))); }

  // Opens the unit with `text` (also written to disk) and returns the published diagnostics.
  Json open(const std::string& text) { return publish(uriOf(write("unit/copperwick.hcl", text)), text, 1); }

  std::string hover(int line, int character) {
    return hoverText(uriOf((root_ / "unit" / "copperwick.hcl").string()), line, character);
  }
};

TEST_F(ProcessTranscript, FailingCommandAndMissingVariableAreDiagnostics) {
  start();
  const std::string text =
      "locals {\n"
      "  greeting = run_cmd(\"echo\", \"hello\")\n"
      "  broken   = run_cmd(\"sh\", \"-c\", \"echo no luck >&2; exit 1\")\n"
      "  home     = get_env(\"HOME\")\n"
      "  fallback = get_env(\"HOME\", \"none\")\n"
      "}\n"
      "\n"
      "inputs = {\n"
      "  greeting = local.greeting\n"
      "  fallback = local.fallback\n"
      "}\n";
  // The server's process has HOME; the configuration sees an empty environment.
  EXPECT_EQ(
      open(text),
      Json::array(
          {errorAt(2, 13, 21,
                 "Error in function call: Call to function \"run_cmd\" failed: command \"sh -c "
                 "echo no "
                 "luck >&2; exit 1\" exited with status 1: no luck."),
           errorAt(
               3, 13, 21,
               "Error in function call: Call to function \"get_env\" failed: EnvVarNotFoundError: "
               "Required environment variable HOME - not found.")}));
  // The locals that did not fail keep their values.
  EXPECT_EQ(hover(8, 20), "```hcl\ngreeting = \"hello\"\n```");
  EXPECT_EQ(hover(9, 20), "```hcl\nfallback = \"none\"\n```");
}

TEST_F(ProcessTranscript, CommandBoundComesFromTheSetting) {
  ServerOptions options;
  options.env["CW_LS_COMMAND_TIMEOUT"] = "300ms";
  start(options);
  auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(
      open("locals {\n  slow = run_cmd(\"sleep\", \"30\")\n}\n"),
      Json::array({errorAt(
          1, 9, 17,
          "Error in function call: Call to function \"run_cmd\" failed: command \"sleep 30\" ran "
          "longer than 300ms and was killed.")}));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
}

}  // namespace
}  // namespace cw::e2e
