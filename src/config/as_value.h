// The value form of an evaluated unit configuration (one HCL object) and its rendering as HCL text.
//
// The value form is what other configurations read (the `include` variable,
// read_copperwick_config) and what hover shows of a local. Optional record
// fields that are absent become typed nulls; absent sub-records are left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/model.h"
#include "hcl/value/value.h"
#include "support/error.h"

namespace cw::config {

// The configuration as an object value: the seven texts (terraform_binary,
// terraform_version_constraint, copperwick_version_constraint, download_dir,
// iam_role, iam_assume_role_session_name, iam_web_identity_token),
// dependencies, dependency, generate, iam_assume_role_duration, inputs,
// locals and feature always; catalog, engine, exclude, errors, terraform,
// remote_state and prevent_destroy when set. On a conversion error the
// value is null and the error is returned.
std::pair<hcl::Value, Error> CopperwickConfigAsCty(const CopperwickConfig& config);

// The sub-record conversions; nullopt (no error) for an absent record, so
// that the caller leaves the attribute out.
std::pair<std::optional<hcl::Value>, Error> catalogConfigAsCty(const CatalogConfig* catalog);
std::pair<std::optional<hcl::Value>, Error> engineConfigAsCty(const EngineConfig* engine);
std::pair<std::optional<hcl::Value>, Error> excludeConfigAsCty(const ExcludeConfig* exclude);
std::pair<std::optional<hcl::Value>, Error> errorsConfigAsCty(const ErrorsConfig* errors);
std::pair<std::optional<hcl::Value>, Error> terraformConfigAsCty(const TerraformConfig* terraform);
// Absent also when the remote state has no evaluated settings.
std::pair<std::optional<hcl::Value>, Error> RemoteStateAsCty(const RemoteState* remoteState);
// One attribute per name (a later record of the same name wins); an empty
// object when there are none.
std::pair<hcl::Value, Error> dependencyBlocksAsCty(const Dependencies& dependencies);
std::pair<hcl::Value, Error> featureFlagsBlocksAsCty(const FeatureFlags& flags);

// Plain data as the value its JSON form implies: maps become objects, lists
// tuples, null a null of the dynamic type; an absent map is null and an
// empty one an empty object.
std::pair<hcl::Value, Error> convertToCtyWithJSON(const std::optional<PlainMap>& data);

// ---- Stack files ----

struct StackConfig;
struct Unit;
struct Stack;

// The stack file as an object value: `local` (its locals through their JSON
// form) when the record has a locals map, `stack` and `unit` (one attribute
// per name, the later of two equal names kept) when there is at least one.
// An absent record gives nullopt and no error.
std::pair<std::optional<hcl::Value>, Error> stackConfigAsCty(const StackConfig* config);
// A unit or nested stack as an object: name, source, path, and values,
// no_dot_copperwick_stack and no_validation when written; nullopt when absent.
std::pair<std::optional<hcl::Value>, Error> unitToCty(const Unit* unit);
std::pair<std::optional<hcl::Value>, Error> stackToCty(const Stack* stack);

// A byte sink for WriteTo.
using ByteWriter = std::function<Error(std::string_view bytes)>;

// Renders the configuration as an HCL file (locals, terraform, remote_state,
// dependencies, dependency, generate, feature, engine, exclude, errors and
// catalog blocks, then the top-level attributes) into `writer`. Returns the
// number of bytes written; the value form's or the writer's error otherwise.
std::pair<int64_t, Error> WriteTo(const CopperwickConfig& config, const ByteWriter& writer);

// `name = <value>` as the HCL writer lays it out (strings quoted, lists on
// one line, objects and maps as brace blocks), surrounding white space
// trimmed. Fails for a value that is not wholly known.
std::pair<std::string, Error> RenderAttributeHCL(std::string_view name, const hcl::Value& value);

}  // namespace cw::config
