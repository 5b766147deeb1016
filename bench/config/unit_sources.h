// Unit configurations the pipeline and server benchmarks evaluate: a realistic unit and a 5,000-line one, in a small tree.
#pragma once

#include <string>

namespace cwbench {

// The unit's directory, under a root holding the included file and three sibling units (made once).
std::string unitTree();
// About 200 lines: an include, three dependencies, 50 locals (chains, functions, for expressions), hooks, inputs.
std::string realisticUnit();
// Lots of inputs and locals, 5,000 lines in all.
std::string largeUnit();

}  // namespace cwbench
