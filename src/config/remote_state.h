// Where a unit keeps its IaC state: the block as written, its evaluated form, and the record with its backend.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "hcl/value/plain.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The `generate` object of a remote_state block as written.
struct ConfigFileGenerate {
  std::string Path;
  std::string IfExists;
};

// The remote_state block as written.
struct ConfigFile {
  hcl::Value BackendConfig;
  std::optional<bool> DisableInit;
  std::optional<bool> DisableDependencyOptimization;
  std::optional<ConfigFileGenerate> Generate;
  std::optional<hcl::Value> Encryption;
  std::string BackendName;

  std::string String() const;
};

struct ConfigGenerate {
  std::string Path;
  std::string IfExists;
};

// The evaluated remote state.
struct Config {
  hcl::PlainMap BackendConfig;
  std::optional<ConfigGenerate> Generate;
  std::optional<hcl::PlainMap> Encryption;
  std::string BackendName;
  bool DisableInit = false;
  bool DisableDependencyOptimization = false;

  // The empty-backend error when BackendName is empty.
  Error Validate() const;
  std::string String() const;
};

// The evaluated form of a remote_state block: a record (null on failure)
// and an error; an empty backend gives both the record and the error
// "the remote_state.backend field cannot be empty".
std::pair<std::shared_ptr<Config>, Error> ConvertConfigFile(const ConfigFile& file);

// Decodes the object value of `remote_state` written as an attribute, by
// key, with weak typing between texts, numbers and booleans.
std::pair<std::shared_ptr<Config>, Error> ConfigFromMap(const hcl::PlainMap& map);

// A remote state and the backend its name selects ("s3", "gcs", or the
// common backend that carries only the name).
struct RemoteState {
  std::shared_ptr<const Config> config;
  std::string backend;  // the selected backend's name

  Error Validate() const { return config ? config->Validate() : Error(); }
  std::string String() const { return config ? config->String() : "RemoteState{nil}"; }
};

std::shared_ptr<RemoteState> NewRemoteState(std::shared_ptr<const Config> config);

}  // namespace cw::config
