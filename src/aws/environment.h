// Where the client reads its settings: an explicit map of variables first, then the process environment.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace cw::aws {

// A read-only view of environment variables. A name set in the explicit map
// (also to empty text) is taken from there; any other name is looked up in
// the process environment unless that fallback is off (hermetic callers and
// tests turn it off).
class Environment {
 public:
  enum class Fallback { Process, None };

  Environment() = default;
  explicit Environment(std::map<std::string, std::string> vars, Fallback fallback = Fallback::Process)
      : vars_(std::move(vars)), fallback_(fallback) {}

  // The variable's value; nullopt when it is set nowhere.
  std::optional<std::string> Get(const std::string& name) const;
  // The variable's value when it is set and non-empty, else nullopt: the
  // client treats an empty setting as an absent one, as the SDKs do.
  std::optional<std::string> GetNonEmpty(const std::string& name) const;

 private:
  std::map<std::string, std::string> vars_;
  Fallback fallback_ = Fallback::Process;
};

}  // namespace cw::aws
