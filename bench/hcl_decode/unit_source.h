// A generated unit configuration file of realistic shape and a chosen length, with the variables it refers to.
#pragma once

#include <string>

#include "hcl/eval/context.h"

namespace unitbench {

struct Shape {
  int lines = 5000;
  // The share of the lines taken by the inputs object; the rest goes to
  // locals, a terraform block with extra arguments and hooks, remote state,
  // and dependency, feature and generate blocks.
  int inputs_percent = 50;
};

// About `shape.lines` lines of those blocks and an inputs object whose
// values refer to locals and dependency outputs.
std::string UnitSource(const Shape& shape);

// The variables the generated file refers to (`local`, `dependency`), as
// they would be after locals and dependencies have been evaluated.
cw::hcl::EvalContext UnitContext(const Shape& shape);

}  // namespace unitbench
