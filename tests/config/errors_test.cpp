// The library's error records print their messages exactly and keep their causes reachable.
#include "config/errors.h"

#include <gtest/gtest.h>

namespace cw::config {
namespace {

// Each Message() is compared whole, so spacing and punctuation count: InvalidEnvParamNameError
// ends in a space, and CopperwickConfigNotFoundError escapes the quote inside the path it prints.
TEST(ErrorRecords, Messages) {
  const std::pair<Error, const char*> cases[] = {
      {Error::Make<IncludeConfigNotFoundError>("../root.hcl", "/u/copperwick.hcl"),
       "Include configuration not found: ../root.hcl (referenced from: /u/copperwick.hcl)"},
      {Error::Make<TooManyLevelsOfInheritanceError>("a", "b", "c"),
       "a includes b, which itself includes c. Only one level of includes is allowed."},
      {Error::Make<DependencyDirNotFoundError>(std::vector<std::string>{"x", "y"}),
       "Found paths in the 'dependencies' block that do not exist: [x y]"},
      {Error::Make<WrongNumberOfParamsError>("get_env", "[1, 2]", 3),
       "Expected [1, 2] params for function get_env, but got 3"},
      {Error::Make<ParentFileNotFoundError>("/u", "root.hcl", "no more folders"),
       "ParentFileNotFoundError: Could not find a root.hcl in any of the parent folders of /u. Cause: no more folders."},
      {Error::Make<InvalidEnvParamNameError>("A B"), "InvalidEnvParamNameError: Invalid environment variable name - (A B) "},
      {Error::Make<CopperwickConfigNotFoundError>("/u\"x"),
       "You attempted to run copperwick in a folder that does not contain a copperwick.hcl file. Please add a "
       "copperwick.hcl file and try again.\n\nPath: \"/u\\\"x\""},
      {Error::Make<DependencyConfigNotFound>("/vpc"), "/vpc does not exist"},
      {Error::Make<DependencyCycleError>(std::vector<std::string>{"a", "b", "a"}),
       "Found a dependency cycle between modules: a -> b -> a"},
      {Error::Make<DependencyInvalidConfigPathError>("vpc"), "dependency \"vpc\" has invalid config_path"},
      {Error::Make<MaxParseDepthError>(1001, 1000),
       "maximum parse depth of 1000 exceeded (current depth: 1001). This usually indicates circular includes or "
       "extremely deep config nesting."},
      {Error::Make<InvalidPartialBlockName>(42),
       "Unrecognized partial block code 42. This is most likely an error in copperwick. Please file a bug report on "
       "the project repository."},
  };
  // Any change to a record's wording breaks its case here.
  for (const auto& [err, want] : cases) EXPECT_EQ(err.Message(), want);
}

TEST(ErrorRecords, CausesStayReachable) {
  Error cause = Error::Make<DependencyCycleError>(std::vector<std::string>{"a", "a"});
  // Wrapping keeps the cause findable: Is<DependencyCycleError>() holds for the locals error
  // although its own message never mentions the cycle.
  Error locals = Error::Make<CouldNotEvaluateAllLocalsError>(cause);
  EXPECT_EQ(locals.Message(), "Could not evaluate all locals in block.");
  EXPECT_TRUE(locals.Is<DependencyCycleError>());
  // The output error quotes its cause's message in its own and also hands the cause back through
  // Cause().
  Error output = Error::Make<CopperwickOutputParsingError>(Error::New("bad json"), "/vpc");
  EXPECT_EQ(output.Message(), "Could not parse output from copperwick config /vpc. Underlying error: bad json");
  EXPECT_EQ(output.Cause().Message(), "bad json");
}

TEST(ErrorRecords, NoOutputsHintShowsAMockExample) {
  std::string m = Error::Make<CopperwickOutputTargetNoOutputs>("vpc", "../vpc", "/vpc/copperwick.hcl", "/app/copperwick.hcl")
                      .Message();
  // rfind with position 0 matches only at the very start, so this checks the message begins with
  // the sentence.
  EXPECT_EQ(m.rfind("/vpc/copperwick.hcl is a dependency of /app/copperwick.hcl but detected no outputs.", 0), 0u) << m;
  // The hint holds a sample dependency block built from the block's name and config_path, with
  // four-space indents and one mock output.
  EXPECT_NE(m.find("dependency \"vpc\" {\n    config_path = \"../vpc\"\n\n    mock_outputs = {\n        vpc_output = "
                   "\"mock-vpc-output\"\n    }\n}\n"),
            std::string::npos)
      << m;
  // The message is expected to end with a newline.
  EXPECT_EQ(m.back(), '\n');
}

}  // namespace
}  // namespace cw::config
