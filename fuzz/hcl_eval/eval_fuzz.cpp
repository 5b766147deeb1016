// Fuzz target: no expression text may crash, hang or overflow the evaluator.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "eval_testfuncs.h"
#include "hcl/eval/eval.h"
#include "hcl/syntax/parser.h"

namespace {

const cw::hcl::EvalContext& context() {
  static const cw::hcl::EvalContext* ctx = [] {
    auto* c = new cw::hcl::EvalContext();
    std::string error;
    hcltool::AddVariablesFromJson(R"({
      "s": {"value": "hello"}, "n": {"value": 42}, "b": {"value": true}, "nul": {"value": null},
      "us": {"unknown": true, "type": "string"}, "ud": {"unknown": true},
      "ul": {"unknown": true, "type": ["list", "string"]},
      "l": {"value": ["a", "b"], "type": ["list", "string"]},
      "set": {"value": ["a", "b"], "type": ["set", "string"]},
      "m": {"value": {"a": "x"}, "type": ["map", "string"]},
      "o": {"value": {"name": "x", "tags": ["a"], "inner": {"v": 1}, "nothing": null}},
      "objs": {"value": [{"k": "a"}, {"k": "b"}], "type": ["list", ["object", {"k": "string"}]]}
    })",
                                  *c, &error);
    hcltool::AddFunctions(*c);
    return c;
  }();
  return *ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  cw::hcl::syntax::ParsedExpr parsed = cw::hcl::syntax::ParseExpression(src, "fuzz.hcl");
  if (parsed.expr == nullptr) return 0;
  cw::hcl::EvalResult r = cw::hcl::Evaluate(*parsed.expr, &context());
  (void)r;
  return 0;
}
