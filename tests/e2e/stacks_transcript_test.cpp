// End-to-end transcripts of stack files and the values units read, through the built server
// binary: exactly the diagnostics a stack file publishes as it changes, and hover over locals
// fed by a values file or a feature flag's default.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

// A stack with locals, two units and a nested stack.
const char* const kStack =
    "locals {\n"
    "  env = \"dev\"\n"
    "}\n"
    "\n"
    "unit \"vpc\" {\n"
    "  source = \"../units/vpc\"\n"
    "  path   = \"vpc\"\n"
    "}\n"
    "\n"
    "unit \"app\" {\n"
    "  source = \"../units/app\"\n"
    "  path   = \"app-${local.env}\"\n"
    "}\n"
    "\n"
    "stack \"services\" {\n"
    "  source = \"../stacks/services\"\n"
    "  path   = \"services\"\n"
    "  values = { env = local.env }\n"
    "}\n";

class StacksTranscript : public Transcript {
 protected:
  StacksTranscript() : Transcript("cw_e2e_stacks") {}

  // The server's log records with this message, once the server has ended.
  std::vector<Json> logged(const std::string& msg) {
    stopServer();
    std::istringstream in(serverLog());
    std::vector<Json> out;
    for (std::string line; std::getline(in, line);) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_discarded() && j.value("msg", "") == msg) out.push_back(j);
    }
    return out;
  }
};

TEST_F(StacksTranscript, StackFilePublishesExactlyItsDiagnostics) {
  // A broken values file beside the stack is not read: the server passes a stack no values.
  write("live/copperwick.values.hcl", "env = \n");
  const std::string uri = uriOf(write("live/copperwick.stack.hcl", kStack));
  EXPECT_EQ(publish(uri, kStack, 1), Json::array());

  // Duplicate names and blank fields fail the checks, which are logged, not published.
  std::string duplicate = kStack;
  duplicate.replace(duplicate.find("unit \"vpc\""), 10, "unit \"app\"");
  EXPECT_EQ(publish(uri, duplicate, 2), Json::array());
  std::string blank = kStack;
  blank.replace(blank.find("\"../units/vpc\""), 14, "\"  \"");
  EXPECT_EQ(publish(uri, blank, 3), Json::array());

  // A missing field and an unexpected one are HCL problems of the file itself.
  std::string missing = kStack;
  missing.erase(missing.find("  path   = \"vpc\"\n"), 17);
  missing += "inputs = {}\n";
  const Json missingPath = errorAt(
      4, 11, 11, "Missing required argument: The argument \"path\" is required, but no definition was found.");
  EXPECT_EQ(publish(uri, missing, 4),
            Json::array({errorAt(18, 0, 6, "Unsupported argument: An argument named \"inputs\" is not expected here."),
                         missingPath}));
  missing.erase(missing.find("inputs = {}\n"));
  EXPECT_EQ(publish(uri, missing, 5), Json::array({missingPath}));
  EXPECT_EQ(publish(uri, kStack, 6), Json::array());

  const std::vector<Json> errors = logged("Error parsing stack config");
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0]["error"], "error occurred:\n\n* duplicate unit name found: 'app'\n");
  EXPECT_EQ(errors[1]["error"], "error occurred:\n\n* unit 'vpc' has empty source\n");
}

TEST_F(StacksTranscript, UnitShowsValuesAndFeatureDefaultsOnHover) {
  write("units/app/copperwick.values.hcl", "region = \"eu-west-1\"\nsizes  = [1, 2]\n");
  const std::string unit =
      "feature \"colour\" {\n"
      "  default = \"blue\"\n"
      "}\n"
      "locals {\n"
      "  region = values.region\n"
      "  sizes  = values.sizes\n"
      "  colour = feature.colour.value\n"
      "}\n"
      "inputs = {\n"
      "  region = local.region\n"
      "  sizes  = local.sizes\n"
      "  colour = local.colour\n"
      "}\n";
  const std::string uri = uriOf(write("units/app/copperwick.hcl", unit));
  EXPECT_EQ(publish(uri, unit, 1), Json::array());
  EXPECT_EQ(hoverText(uri, 9, 18), "```hcl\nregion = \"eu-west-1\"\n```");
  EXPECT_EQ(hoverText(uri, 10, 18), "```hcl\nsizes = [1, 2]\n```");
  EXPECT_EQ(hoverText(uri, 11, 18), "```hcl\ncolour = \"blue\"\n```");

  std::string changed = unit;
  changed.replace(changed.find("\"blue\""), 6, "\"green\"");
  EXPECT_EQ(publish(uri, changed, 2), Json::array());
  EXPECT_EQ(hoverText(uri, 11, 18), "```hcl\ncolour = \"green\"\n```");

  // A values document is only parsed: its own mistakes publish nothing.
  const std::string values = uriOf(write("units/app/copperwick.values.hcl", "region = \n"));
  EXPECT_EQ(publish(values, "region = \n", 1), Json::array());
  // The unit reads the file from disk, now broken: its problems stay in that file, and the
  // unit has no configuration to hover.
  EXPECT_EQ(publish(uri, changed, 3), Json::array());
  EXPECT_EQ(hoverText(uri, 11, 18), "");
}

}  // namespace
}  // namespace cw::e2e
