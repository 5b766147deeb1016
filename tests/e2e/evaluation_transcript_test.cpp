// End-to-end transcripts of evaluated unit files through the built server binary: the
// published diagnostics of a broken call, hover over a local, and both after changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "transcript_fixture.h"

namespace cw::e2e {
namespace {

// A unit with locals, function calls and a call of a function that does not exist.
const char* const kBroken =
    "locals {\n"
    "  env    = \"dev\"\n"
    "  region = upper(\"eu-west-1\")\n"
    "  name   = format(\"%s-%s\", local.env, lower(local.region))\n"
    "  size   = nope(3)\n"
    "}\n"
    "\n"
    "inputs = {\n"
    "  name = local.name\n"
    "  size = local.size\n"
    "}\n";

class EvaluationTranscript : public Transcript {
 protected:
  EvaluationTranscript() : Transcript("cw_e2e_eval") {}
  void SetUp() override {
    Transcript::SetUp();
    uri_ = uriOf(write("live/app/copperwick.hcl", kBroken));
  }

  std::string uri_;
};

TEST_F(EvaluationTranscript, BrokenCallHoverAndTheirChanges) {
  // Only the broken call is published, and once, although the locals are evaluated twice
  // (for the role options and for the whole file); the uses of the locals it kept from
  // evaluating are not.
  const Json call =
      errorAt(4, 11, 15, "Call to unknown function: There is no function named \"nope\". Did you mean \"one\"?");
  EXPECT_EQ(publish(uri_, kBroken, 1), Json::array({call}));

  // The failed pass stops the locals: those of the first pass keep their values, the
  // others have none to show.
  EXPECT_EQ(hover(uri_, 3, 34).dump(), R"({"kind":"markdown","value":"```hcl\nenv = \"dev\"\n```"})");
  EXPECT_EQ(hover(uri_, 8, 15).dump(), R"({"kind":"","value":""})");
  EXPECT_EQ(hover(uri_, 9, 15).dump(), R"({"kind":"","value":""})");

  std::string fixed = kBroken;
  fixed.replace(fixed.find("nope(3)"), 7, "max(3, 4)");
  EXPECT_EQ(publish(uri_, fixed, 2), Json::array());
  EXPECT_EQ(hover(uri_, 8, 15).dump(),
            R"({"kind":"markdown","value":"```hcl\nname = \"dev-eu-west-1\"\n```"})");
  EXPECT_EQ(hover(uri_, 9, 15).dump(), R"({"kind":"markdown","value":"```hcl\nsize = 4\n```"})");

  std::string renamed = fixed;
  renamed.replace(renamed.find("\"dev\""), 5, "\"prod\"");
  EXPECT_EQ(publish(uri_, renamed, 3), Json::array());
  EXPECT_EQ(hover(uri_, 8, 15).dump(),
            R"({"kind":"markdown","value":"```hcl\nname = \"prod-eu-west-1\"\n```"})");
}

TEST_F(EvaluationTranscript, LibraryLinesGoToTheServersLogInTheirOwnLayout) {
  publish(uri_, kBroken, 1);
  client_.CloseStdin();
  ASSERT_EQ(client_.Wait(), 0);
  std::istringstream in(serverLog());
  std::vector<std::string> library;
  bool evaluationError = false;
  for (std::string line; std::getline(in, line);) {
    Json j = Json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    const std::string msg = j.value("msg", "");
    // The library names its levels in lower case; the server in upper case.
    if (j.value("level", "") == "debug") library.push_back(msg);
    if (msg == "Error parsing Copperwick config") {
      EXPECT_EQ(j.value("level", ""), "ERROR");
      EXPECT_NE(j.value("error", "").find("nope"), std::string::npos) << line;
      evaluationError = true;
    }
  }
  EXPECT_TRUE(evaluationError);
  EXPECT_NE(std::find(library.begin(), library.end(), "Evaluated 2 locals (remaining 1): env, region"),
            library.end())
      << testing::PrintToString(library);
}

}  // namespace
}  // namespace cw::e2e
