// Variable look-up in the explicit map, then in the process environment.
#include "aws/environment.h"

#include <cstdlib>

namespace cw::aws {

std::optional<std::string> Environment::Get(const std::string& name) const {
  if (auto it = vars_.find(name); it != vars_.end()) return it->second;
  if (fallback_ == Fallback::None) return std::nullopt;
  // Reading only; the configuration library serialises every change of the
  // process environment behind its own lock.
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> Environment::GetNonEmpty(const std::string& name) const {
  auto value = Get(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace cw::aws
