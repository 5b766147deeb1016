// End-to-end transcripts of units with dependency blocks through the built server binary:
// what is published for a cycle between units and for a missing unit, and hover next to
// mocked outputs.
#include <gtest/gtest.h>

#include <string>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

class DependenciesTranscript : public Transcript {
 protected:
  DependenciesTranscript() : Transcript("cw_e2e_dep") {}
  void SetUp() override {
    Transcript::SetUp();
    unit_ = write("app/copperwick.hcl", "");
    uri_ = uriOf(unit_);
  }

  static Json unsupported(int line, int start, int end, const std::string& name) {
    return errorAt(line, start, end,
                   "Unsupported attribute: This object does not have an attribute named \"" + name + "\".");
  }

  std::string unit_;
  std::string uri_;
};

// The unit reads an output and a misspelt attribute of each dependency.
const char* const kReader =
    "dependency \"b\" {\n"
    "  config_path = \"../b\"\n"
    "}\n"
    "inputs = {\n"
    "  id   = dependency.b.outputs.id\n"
    "  oops = dependency.b.outptus\n"
    "}\n";

// A dependency on ../vpc whose outputs are mocked.
const char* const kMockedVpc =
    "dependency \"vpc\" {\n"
    "  config_path  = \"../vpc\"\n"
    "  mock_outputs = { id = \"vpc-123\" }\n"
    "}\n";

TEST_F(DependenciesTranscript, CycleIsLoggedAndLeavesDependencyUnknown) {
  write("b/copperwick.hcl", "dependency \"c\" {\n  config_path = \"../c\"\n}\n");
  write("c/copperwick.hcl", "dependency \"app\" {\n  config_path = \"../app\"\n}\n");
  // The cycle is not an HCL diagnostic: it is logged, and `dependency` as a whole
  // becomes unknown, so not even the misspelt attribute is reported.
  EXPECT_EQ(publish(uri_, kReader, 1), Json::array());
  const std::string cycle = "Found a dependency cycle between modules: " + unit_ + " -> " +
                            (root_ / "b/copperwick.hcl").string() + " -> " + (root_ / "c/copperwick.hcl").string() +
                            " -> " + unit_;
  EXPECT_NE(serverLog().find(cycle), std::string::npos) << serverLog();
}

TEST_F(DependenciesTranscript, MissingUnitKeepsItsObjectWithUnknownOutputs) {
  // No unit at ../b: its outputs are unknown, but the dependency object exists, so a
  // misspelt attribute of it is reported in the document.
  EXPECT_EQ(publish(uri_, kReader, 1), Json::array({unsupported(5, 21, 29, "outptus")}));
  EXPECT_NE(serverLog().find("Setting outputs for dependency b to DynamicVal (output resolution skipped)"),
            std::string::npos);
}

TEST_F(DependenciesTranscript, MockedOutputsAndHoverOverALocal) {
  write("vpc/copperwick.hcl", "inputs = {}\n");
  const std::string text = std::string(kMockedVpc) +
      "locals {\n"
      "  region = \"eu-west-1\"\n"
      "}\n"
      "inputs = {\n"
      "  vpc_id = dependency.vpc.outputs.id\n"
      "  zone   = dependency.vpc.outputs.zone\n"
      "  region = local.region\n"
      "}\n";
  // The mocks are the outputs: reading one they lack is an error in the document.
  EXPECT_EQ(publish(uri_, text, 1), Json::array({unsupported(9, 33, 38, "zone")}));
  EXPECT_NE(serverLog().find("that has no outputs, but mock outputs provided and returning those in dependency output."),
            std::string::npos);
  EXPECT_EQ(hover(uri_, 10, 18).dump(), R"({"kind":"markdown","value":"```hcl\nregion = \"eu-west-1\"\n```"})");
}

TEST_F(DependenciesTranscript, LocalReadingADependencyHasNoValueToShow) {
  write("vpc/copperwick.hcl", "inputs = {}\n");
  const std::string text = std::string(kMockedVpc) +
      "locals {\n"
      "  vpc_id = dependency.vpc.outputs.id\n"
      "}\n"
      "inputs = { vpc_id = local.vpc_id }\n";
  // Locals are evaluated before the dependency blocks, so no local can read one: the
  // local is reported and has no value, mocks or not.
  const Json notALocal =
      errorAt(5, 11, 36,
              "Can't evaluate expression: You can only reference to other local variables here, but it looks like "
              "you're referencing something else (\"dependency\" is not defined)");
  EXPECT_EQ(publish(uri_, text, 1), Json::array({notALocal}));
  EXPECT_EQ(hover(uri_, 7, 28).dump(), R"({"kind":"","value":""})");
}

}  // namespace
}  // namespace cw::e2e
