// The evaluation context: which functions win, which variables are set, the include variable, and the adapters' argument rules.
#include "config/eval_context.h"

#include <gtest/gtest.h>

#include "config/adapters.h"
#include "config/errors.h"
#include "config/exposed_includes.h"
#include "config/eval_helpers.h"

namespace cw::config {
namespace {

using testing::evalIn;
using testing::evalWith;
using testing::quietLogger;

// A fresh parsing context for one test with a fixed unit path, so get_copperwick_dir() yields that
// path's directory.
ParsingContextPtr context(const std::string& configPath = "/units/app/copperwick.hcl") {
  auto ctx = NewParsingContext(quietLogger());
  ctx->CopperwickConfigPath = configPath;
  ctx->MaxFoldersToCheck = 100;
  return ctx;
}

// A function taking no arguments that always returns `text`, used to replace or add entries in the
// function table.
hcl::Function constantText(const std::string& text) {
  hcl::FunctionSpec spec;
  spec.return_type = hcl::Type::String();
  spec.impl = [text](const hcl::FunctionArgs&) -> hcl::FunctionResult { return hcl::Value::StringVal(text); };
  return hcl::Function(std::move(spec));
}

TEST(EvalContext, PredefinedFunctionsOverrideBuiltinsWhichOverrideNothingOfTerraform) {
  auto ctx = context();
  // A predefined function named like a built-in replaces it; one with a new name is added beside
  // the built-ins.
  ctx->PredefinedFunctions["get_platform"] = constantText("plan9");
  ctx->PredefinedFunctions["extra"] = constantText("added");
  EXPECT_EQ(evalWith(*ctx, "get_platform()").value.AsString(), "plan9");
  EXPECT_EQ(evalWith(*ctx, "extra()").value.AsString(), "added");
  // Built-ins still work next to them: get_copperwick_dir() gives /units/app and upper turns it
  // into /UNITS/APP.
  EXPECT_EQ(evalWith(*ctx, "upper(get_copperwick_dir())").value.AsString(), "/UNITS/APP");
  // Terraform's own functions keep their semantics, the experiment included.
  EXPECT_EQ(evalWith(*ctx, "defaults({}, {})").error.substr(0, 22), "Error in function call");
}

TEST(EvalContext, UnknownFunctionHintComesFromTheWholeTable) {
  auto ctx = context();
  // Terraform's functions included.
  EXPECT_EQ(evalWith(*ctx, "uppr(\"a\")").error,
            "Call to unknown function: There is no function named \"uppr\". Did you mean \"upper\"?");
}

TEST(EvalContext, TerraformTablesAreBuiltOncePerDirectory) {
  auto first = TerraformFunctionsFor("/units/a");
  // The same directory gives the very same table; another directory gives a different one.
  EXPECT_EQ(first.get(), TerraformFunctionsFor("/units/a").get());
  EXPECT_NE(first.get(), TerraformFunctionsFor("/units/b").get());
  EXPECT_EQ(first->count("upper"), 1u);
  // Far more directories than the cache keeps: old tables go, held ones stay usable.
  for (int i = 0; i < 100; ++i) TerraformFunctionsFor("/units/many/" + std::to_string(i));
  // `first` holds its own reference, so the table stays whole after the cache has moved on to
  // other directories.
  EXPECT_EQ(first->count("upper"), 1u);
}

TEST(EvalContext, VariablesAreSetOnlyFromWhatTheParsingContextHolds) {
  auto ctx = context();
  // An empty context gives no variables at all, so local.x fails as an unknown variable.
  auto [bare, err] = createCopperwickEvalContext({}, *ctx, quietLogger(), ctx->CopperwickConfigPath);
  ASSERT_FALSE(err);
  EXPECT_TRUE(bare->Variables().empty());
  EXPECT_EQ(evalIn(*bare, "local.x").error.substr(0, 18), "Unknown variable: ");

  auto one = [](const char* name, int v) {
    return std::make_shared<const hcl::Value>(hcl::Value::ObjectVal({{name, hcl::Value::NumberIntVal(v)}}));
  };
  // Each field becomes one variable: Locals as local, Features as feature, Values as values,
  // DecodedDependencies as dependency.
  ctx->Locals = one("a", 1);
  ctx->Features = one("b", 2);
  ctx->Values = one("c", 3);
  ctx->DecodedDependencies = one("d", 4);
  auto out = evalWith(*ctx, "[local.a, feature.b, values.c, dependency.d]");
  EXPECT_EQ(out.error, "");
  EXPECT_EQ(out.value.DebugString(), "[1, 2, 3, 4]");
}

// Installs a fake reader of included files for one test.
class FakeIncludes : public ::testing::Test {
 protected:
  // The include reader is shared by the whole process; saving and restoring it keeps one test's
  // fake from reaching later tests.
  void SetUp() override { saved_ = ExposedIncludeParser(); }
  void TearDown() override { ExposedIncludeParser() = saved_; }

  // Included files read as configurations whose only local is `from` = the
  // include's path; a path containing "broken" fails.
  static void installFake(std::vector<std::string>* reads = nullptr) {
    ExposedIncludeParser() = [reads](const CallContext&, const ParsingContext& ctx, const cwlog::Logger&,
                                     const IncludeConfig& inc) -> std::pair<std::shared_ptr<CopperwickConfig>, Error> {
      // Marks each read with " (tracked)" when the context handed to the reader has a
      // TrackInclude, so tests can see which context reached it.
      if (reads) reads->push_back(inc.Path + (ctx.TrackInclude ? " (tracked)" : ""));
      if (inc.Path.find("broken") != std::string::npos) return {nullptr, Error::New("cannot parse " + inc.Path)};
      auto cfg = std::make_shared<CopperwickConfig>();
      cfg->Locals = PlainMap{{"from", hcl::PlainValue{inc.Path}}};
      return {cfg, {}};
    };
  }

  // Lists each (name, path, expose) in order and by name on the context's TrackInclude; an empty
  // name stands for the bare include.
  static ParsingContextPtr withIncludes(const std::vector<std::tuple<std::string, std::string, bool>>& includes) {
    auto ctx = context();
    auto track = std::make_shared<TrackInclude>();
    for (const auto& [name, path, expose] : includes) {
      IncludeConfig inc;
      inc.Name = name;
      inc.Path = path;
      inc.Expose = expose;
      track->CurrentList.push_back(inc);
      track->CurrentMap[name] = inc;
    }
    ctx->TrackInclude = track;
    return ctx;
  }

 private:
  IncludedConfigParser saved_;
};

TEST_F(FakeIncludes, IncludeVariableExposesOnlyExposedIncludes) {
  std::vector<std::string> reads;
  installFake(&reads);
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, bool>> includes;
    const char* expr;
    std::string want;  // DebugString of the value, or the diagnostic
  };
  // A bare exposed include is the variable itself; labelled ones are attributes by label;
  // unexposed ones are left out, so with none exposed the variable is an empty object, but a lone
  // bare unexposed include leaves it unset.
  const Case cases[] = {
      {"bare exposed include is the variable itself", {{"", "/r/root.hcl", true}}, "include.locals.from",
       "\"/r/root.hcl\""},
      {"bare include not exposed leaves it unset", {{"", "/r/root.hcl", false}}, "include",
       "Unknown variable: There is no variable named \"include\"."},
      {"labelled includes by label", {{"root", "/r/root.hcl", true}, {"env", "/r/env.hcl", true}},
       "[include.root.locals.from, include.env.locals.from]", "[\"/r/root.hcl\", \"/r/env.hcl\"]"},
      {"a single labelled include keeps its label", {{"root", "/r/root.hcl", true}}, "include.root.locals.from",
       "\"/r/root.hcl\""},
      {"unexposed includes are left out", {{"root", "/r/root.hcl", true}, {"env", "/r/env.hcl", false}},
       "keys(include)", "[\"root\"]"},
      {"no exposed include gives an empty object", {{"root", "/r/root.hcl", false}}, "include", "{}"},
      {"the value form's other attributes are there", {{"root", "/r/root.hcl", true}}, "include.root.inputs",
       "null"},
  };
  for (const Case& c : cases) {
    // Each case builds its own context; an error is compared as text in place of the value.
    auto out = evalWith(*withIncludes(c.includes), c.expr);
    EXPECT_EQ(out.error.empty() ? out.value.DebugString() : out.error, c.want) << c.name;
  }
  // Included files are read without the child's tracking record, and only when exposed.
  for (const auto& r : reads) EXPECT_EQ(r.find("(tracked)"), std::string::npos) << r;
  // /r/env.hcl is exposed in one case only and unexposed in another, so exactly one read shows it
  // was skipped when unexposed.
  EXPECT_EQ(std::count(reads.begin(), reads.end(), "/r/env.hcl"), 1);
}

TEST_F(FakeIncludes, AnIncludeThatCannotBeReadFailsOnlyTheFullParse) {
  installFake();
  // Two exposed includes, the second one failing in the fake.
  auto ctx = withIncludes({{"root", "/r/root.hcl", true}, {"bad", "/r/broken.hcl", true}});
  auto [none, err] = createCopperwickEvalContext({}, *ctx, quietLogger(), ctx->CopperwickConfigPath);
  EXPECT_EQ(none, nullptr);
  // The full parse gives no context at all and wraps the reader's error, which stays reachable as
  // the cause.
  EXPECT_EQ(err.Message(),
            "could not resolve exposed includes for eval context in /units/app/copperwick.hcl: cannot parse "
            "/r/broken.hcl");
  EXPECT_EQ(err.Cause().Message(), "cannot parse /r/broken.hcl");

  std::string logged;
  // The logger writes into `logged` at debug level so the partial parse's message can be searched.
  auto logger = cwlog::New({cwlog::WithOutput([&](std::string_view s) {
                              logged += s;
                              return Error();
                            }),
                            cwlog::WithLevel(cwlog::Level::Debug)});
  // A partial decode of dependency blocks only logs the same failure and goes on without the
  // include variable.
  auto partial = ctx->WithDecodeList({PartialDecodeSectionType::DependencyBlock});
  auto [eval, partialErr] = createCopperwickEvalContext({}, *partial, logger, ctx->CopperwickConfigPath);
  ASSERT_FALSE(partialErr);
  EXPECT_EQ(eval->Variables().count("include"), 0u);
  EXPECT_NE(logged.find("Could not resolve exposed includes for eval context in /units/app/copperwick.hcl (partial "
                        "parse): cannot parse /r/broken.hcl"),
            std::string::npos)
      << logged;
}

TEST_F(FakeIncludes, UnexposedIncludesAreNeverRead) {
  // The default reader fails; an include that is not exposed must not reach it.
  auto ctx = withIncludes({{"root", "/r/broken.hcl", false}});
  auto [eval, err] = createCopperwickEvalContext({}, *ctx, quietLogger(), ctx->CopperwickConfigPath);
  // The context still builds without error.
  EXPECT_FALSE(err);
  ASSERT_NE(eval, nullptr);
}

TEST(Adapters, TextListAdaptersRefuseNonTextArguments) {
  const hcl::Value args[] = {hcl::Value::StringVal("a"), hcl::Value::NumberIntVal(1)};
  // The number at index 1 fails the text check, with an error naming the type it found.
  auto [texts, err] = ArgumentTexts(args);
  EXPECT_EQ(err.Message(), "Expected param of type string but got number");
  EXPECT_TRUE(err.Is<InvalidParameterTypeError>());

  // Through HCL a list cannot become text, so the evaluator refuses it first.
  auto out = evalWith(*context(), "startswith([\"a\"], \"a\")");
  EXPECT_EQ(out.error.substr(0, 25), "Invalid function argument");
}

TEST(EvalContext, FunctionsOutliveTheParsingContextTheyWereBuiltFrom) {
  std::shared_ptr<hcl::EvalContext> eval;
  {
    auto ctx = context("/units/gone/copperwick.hcl");
    // The parsing context is destroyed at the end of this block; the eval context must keep
    // whatever its functions need.
    eval = createCopperwickEvalContext({}, *ctx, quietLogger(), ctx->CopperwickConfigPath).first;
  }
  // get_copperwick_dir() still reports the directory of the parsing context that no longer exists.
  EXPECT_EQ(evalIn(*eval, "get_copperwick_dir()").value.AsString(), "/units/gone");
}

}  // namespace
}  // namespace cw::config
