// What a call carries besides the parsing context: the per-run caches (none in the language server).
#pragma once

#include <memory>

namespace cw::config {

// Caches that live for one run of the tool; a call context without them
// makes each call use fresh, call-local caches.
struct RunCaches;

struct CallContext {
  std::shared_ptr<RunCaches> caches;
};

}  // namespace cw::config
