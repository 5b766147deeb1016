// The checks of a decoded stack file: at least one unit or stack, and names and paths that are set and unique.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/stack_config.h"
#include "support/error.h"

namespace cw::config {

// What the element checks read of a unit or a stack.
struct StackElementFields {
  std::string name;
  std::string path;
  std::string source;
};

// One entry per element in list order; nullopt stands for an absent element.
using StackElementList = std::vector<std::optional<StackElementFields>>;

// Every problem of every element, as one error list (no error when there
// are none): "<kind> at index N is nil", "<kind> at index N has empty name",
// "<kind> '<name>' has empty source", "<kind> '<name>' has empty path",
// "duplicate <kind> name found: '<name>'", "duplicate <kind> path found:
// '<path>'". Fields are compared with surrounding white space removed, and
// names and paths only within this one list.
Error validateStackElements(const StackElementList& elements, std::string_view kind);

// The element checks over units or stacks, reading each present element
// through `fields` (element -> StackElementFields).
template <class E, class Accessor>
Error validateConfigElementsGeneric(const std::vector<std::shared_ptr<E>>& elements, std::string_view kind,
                                    Accessor fields) {
  StackElementList list;
  list.reserve(elements.size());
  for (const auto& e : elements) {
    if (e) {
      list.emplace_back(fields(*e));
    } else {
      list.emplace_back(std::nullopt);
    }
  }
  return validateStackElements(list, kind);
}

// The checks of a decoded stack file, in order: an absent record ("stack
// config cannot be nil"), no units and no stacks ("stack config must contain
// at least one unit or stack"), then the units' and the stacks' element
// checks, whose problems all come back in one error list.
Error ValidateStackConfig(const StackConfigFile* config);

}  // namespace cw::config
