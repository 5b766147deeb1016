// The value form of an evaluated stack file: its locals, and its units and nested stacks by name.
#include <map>

#include "config/as_value.h"
#include "config/stack_config.h"

namespace cw::config {
namespace {

using hcl::Value;

// Shared by units and stacks, so E must have Name, Source, Path and the three optional fields.
// Absent optional fields are omitted rather than set to typed nulls, so two elements' object types
// may differ.
template <class E>
Value elementToCty(const E& e) {
  std::vector<hcl::ValueEntry> attrs{{"name", Value::StringVal(e.Name)},
                                     {"source", Value::StringVal(e.Source)},
                                     {"path", Value::StringVal(e.Path)}};
  if (e.Values) attrs.emplace_back("values", *e.Values);
  if (e.NoStack) attrs.emplace_back("no_dot_copperwick_stack", Value::BoolVal(*e.NoStack));
  if (e.NoValidation) attrs.emplace_back("no_validation", Value::BoolVal(*e.NoValidation));
  return Value::ObjectVal(std::move(attrs));
}

// One attribute per name; of two elements with one name the later is kept.
template <class E, class Convert>
std::pair<std::optional<Value>, Error> elementsByName(const std::vector<std::shared_ptr<E>>& elements,
                                                      Convert convert) {
  // std::map orders the attributes by name, and insert_or_assign keeps the later of two equal
  // names. A null element makes convert return nullopt, so it is skipped before its Name is read.
  std::map<std::string, Value> byName;
  for (const auto& e : elements) {
    auto [value, err] = convert(e.get());
    if (err) return {std::nullopt, err};
    if (value) byName.insert_or_assign(e->Name, std::move(*value));
  }
  // No element gives nullopt, so stackConfigAsCty leaves out the stack or unit attribute.
  if (byName.empty()) return {std::nullopt, {}};
  return {Value::ObjectVal(std::vector<hcl::ValueEntry>(byName.begin(), byName.end())), {}};
}

}  // namespace

std::pair<std::optional<hcl::Value>, Error> unitToCty(const Unit* unit) {
  if (unit == nullptr) return {std::nullopt, {}};
  return {elementToCty(*unit), {}};
}

std::pair<std::optional<hcl::Value>, Error> stackToCty(const Stack* stack) {
  if (stack == nullptr) return {std::nullopt, {}};
  return {elementToCty(*stack), {}};
}

std::pair<std::optional<hcl::Value>, Error> stackConfigAsCty(const StackConfig* config) {
  if (config == nullptr) return {std::nullopt, {}};
  std::vector<hcl::ValueEntry> attrs;
  if (config->Locals) {
    // An empty locals map still yields a local attribute, holding an empty object.
    auto [locals, err] = convertToCtyWithJSON(config->Locals);
    if (err) return {std::nullopt, err};
    attrs.emplace_back("local", std::move(locals));
  }
  auto [stacks, stacksErr] = elementsByName(config->Stacks, stackToCty);
  if (stacksErr) return {std::nullopt, stacksErr};
  if (stacks) attrs.emplace_back("stack", std::move(*stacks));
  auto [units, unitsErr] = elementsByName(config->Units, unitToCty);
  if (unitsErr) return {std::nullopt, unitsErr};
  if (units) attrs.emplace_back("unit", std::move(*units));
  return {Value::ObjectVal(std::move(attrs)), {}};
}

}  // namespace cw::config
