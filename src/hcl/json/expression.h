// JSON-syntax values as expressions: templates in strings, literal numbers, arrays and objects.
#pragma once

#include "hcl/eval/expression.h"
#include "hcl/json/tree.h"

namespace cw::hcl::json {

// The expression a JSON value stands for. Evaluated with a context, strings
// are native-syntax templates (their ranges mapped into the JSON file, one
// column after the opening quote), object property names too; without a
// context (nullptr) strings are taken literally. Numbers, bools, null,
// arrays (tuples) and objects have their JSON meaning. The node's tree must
// outlive the handle.
Expression MakeExpression(const Node& value);

// The JSON node behind an expression, or nullptr for another syntax.
const Node* AsJson(const Expression& expr);

}  // namespace cw::hcl::json
