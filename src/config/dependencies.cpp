// Dependency blocks: their configuration paths, cycles between units, the inputs of each dependency unit and the `dependency` value.
#include "config/dependencies.h"

namespace cw::config {

std::pair<std::shared_ptr<const hcl::Value>, Error> decodeAndRetrieveOutputs(const CallContext&, const ParsingContext&,
                                                                             const cwlog::Logger&,
                                                                             hclparse::File& file) {
  hcl::BodySchema schema;
  schema.blocks.push_back({"dependency", {"name"}});
  hcl::PartialContentResult read = file.body()->PartialContent(schema);
  bool hasBlocks = false;
  for (const hcl::Block& b : read.content.blocks) hasBlocks = hasBlocks || b.type == "dependency";
  return {std::make_shared<const hcl::Value>(hasBlocks ? hcl::Value::DynamicVal() : hcl::Value::EmptyObjectVal()),
          {}};
}

Error setRenderedOutputs(Dependency&, const CallContext&, const ParsingContext&, const cwlog::Logger&) { return {}; }

}  // namespace cw::config
