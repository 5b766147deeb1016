// Field tables of the stack file's records, their log summary, and the unit outputs this program never fetches.
#include "config/stack_config.h"

#include "support/goformat.h"

namespace cw::config {

using hcl::Attr;
using hcl::BlockOf;
using hcl::Label;
template <class R>
using Fields = hcl::Fields<R>;
template <class R>
using Tag = hcl::RecordTag<R>;

namespace {

// Units and nested stacks share one layout; only their block type differs.
template <class R>
const Fields<R>& elementFields() {
  // Built once on first call. The Unit and Stack instantiations each get their own table with the
  // same six fields, and the block label is read into Name.
  static const Fields<R> f(Attr("no_dot_copperwick_stack", &R::NoStack), Attr("no_validation", &R::NoValidation),
                           Attr("values", &R::Values), Label("name", &R::Name), Attr("source", &R::Source),
                           Attr("path", &R::Path));
  return f;
}

// Formats elements as a bracketed list separated by spaces. A unit a with source s and path p
// followed by an absent element gives "[a(source=s path=p) <nil>]".
template <class E>
std::string elementsText(const std::vector<std::shared_ptr<E>>& elements) {
  std::string out = "[";
  for (size_t i = 0; i < elements.size(); ++i) {
    out += i ? " " : "";
    out += elements[i] ? Sprintf("%s(source=%s path=%s)", {elements[i]->Name, elements[i]->Source, elements[i]->Path})
                       : "<nil>";
  }
  return out + "]";
}

}  // namespace

const Fields<Unit>& RecordFields(Tag<Unit>) { return elementFields<Unit>(); }
const Fields<Stack>& RecordFields(Tag<Stack>) { return elementFields<Stack>(); }

const Fields<StackConfigFile>& RecordFields(Tag<StackConfigFile>) {
  using R = StackConfigFile;
  // The decoded body has only these three fields: the locals block, the stack blocks and the unit
  // blocks.
  static const Fields<R> f(BlockOf("locals", &R::Locals), BlockOf("stack", &R::Stacks), BlockOf("unit", &R::Units));
  return f;
}

// The locals' names are joined with single spaces in the map's iteration order. Absent Locals and
// empty Locals both print as "[]".
std::string StackConfig::String() const {
  std::string locals = "[";
  if (Locals) {
    bool first = true;
    for (const auto& entry : *Locals) {
      locals += (first ? "" : " ") + entry.first;
      first = false;
    }
  }
  locals += "]";
  return Sprintf("StackConfig{Locals = %s, Stacks = %s, Units = %s}",
                 {locals, elementsText(Stacks), elementsText(Units)});
}

// Always returns an empty map together with an error. The context arguments go unused and nothing
// is read from unitDir.
std::pair<UnitOutputs, Error> Unit::ReadOutputs(const CallContext&, const cwlog::Logger& logger, const ParsingContext&,
                                                const std::string& unitDir) const {
  logger.Debugf("Getting output from unit %s in %s", Name, unitDir);
  return {{}, Errorf("reading the outputs of unit %s in %s is not supported: this program never runs units",
                     {Name, unitDir})};
}

}  // namespace cw::config
