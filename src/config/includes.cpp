// Include blocks: reading the included files on behalf of the child and merging them into it.
#include "config/includes.h"

namespace cw::config {

std::pair<std::shared_ptr<CopperwickConfig>, Error> handleInclude(const CallContext&, const ParsingContext&,
                                                                  const cwlog::Logger&,
                                                                  std::shared_ptr<CopperwickConfig> config, bool) {
  return {std::move(config), {}};
}

std::pair<Dependencies, Error> handleIncludeForDependency(const CallContext&, const ParsingContext&,
                                                          const cwlog::Logger&,
                                                          const Dependencies& childDependencyBlocks) {
  return {childDependencyBlocks, {}};
}

}  // namespace cw::config
