// The records of a stack file: units and nested stacks by name, the decode record of its body, and the evaluated stack.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/call_context.h"
#include "config/config_file.h"
#include "config/model.h"
#include "config/parsing_context.h"
#include "cwlog/logger.h"
#include "hcl/decode/record.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The outputs of a unit by name.
using UnitOutputs = std::map<std::string, hcl::Value>;

// A `unit "name" { ... }` block. The two flags only matter when the stack is
// generated on disk; they are carried through unchanged.
struct Unit {
  std::optional<bool> NoStack;       // no_dot_copperwick_stack
  std::optional<bool> NoValidation;  // no_validation
  std::optional<hcl::Value> Values;  // values handed to the unit
  std::string Name;                  // the block label
  std::string Source;                // required
  std::string Path;                  // required

  // The outputs of the unit placed in `unitDir`. Fetching outputs is never
  // done by this program, so this logs the request at debug level and
  // returns an error saying so.
  std::pair<UnitOutputs, Error> ReadOutputs(const CallContext& call, const cwlog::Logger& logger,
                                            const ParsingContext& pctx, const std::string& unitDir) const;
};

// A `stack "name" { ... }` block: a nested stack, with the fields of a unit.
struct Stack {
  std::optional<bool> NoStack;
  std::optional<bool> NoValidation;
  std::optional<hcl::Value> Values;
  std::string Name;
  std::string Source;
  std::string Path;
};

using Units = std::vector<std::shared_ptr<Unit>>;
using Stacks = std::vector<std::shared_ptr<Stack>>;

// A stack file's whole body: nothing but one locals block, stack blocks and
// unit blocks is accepted at the top level.
struct StackConfigFile {
  std::optional<copperwickLocal> Locals;
  config::Stacks Stacks;
  config::Units Units;
};

// An evaluated stack file.
struct StackConfig {
  // The evaluated locals as plain data; present (possibly empty) for every
  // parsed stack file.
  std::optional<PlainMap> Locals;
  config::Stacks Stacks;  // file order
  config::Units Units;    // file order

  // A one-line summary for logs: the locals' names and the units' and
  // stacks' names with their sources and paths.
  std::string String() const;
};

#define CW_RECORD_FIELDS(R) const hcl::Fields<R>& RecordFields(hcl::RecordTag<R>)
CW_RECORD_FIELDS(Unit);
CW_RECORD_FIELDS(Stack);
CW_RECORD_FIELDS(StackConfigFile);
#undef CW_RECORD_FIELDS

}  // namespace cw::config
