// Turning the remote_state block (or attribute) into its evaluated form, and the record with its backend.
#include "config/remote_state.h"

#include "support/goformat.h"

namespace cw::config {
namespace {

// Error text shared by Validate; ConvertConfigFile returns it together with a filled record rather
// than instead of one.
const char* kEmptyBackend = "the remote_state.backend field cannot be empty";

// A map of plain values from an object, with unknown values as empty texts.
std::pair<hcl::PlainMap, Error> plainMapOf(const hcl::Value& v) {
  // Unknown parts, at any depth, become "" before conversion, so the plain map never holds
  // unknowns. A conversion failure comes back as an Error carrying the library's message, with an
  // empty map.
  auto m = hcl::ToPlainMap(hcl::ReplaceUnknownsDeep(v, hcl::Value::StringVal("")));
  if (!m) return {hcl::PlainMap(), Error::New(m.error().message)};
  return {std::move(*m), Error()};
}

// Builds Go-style map text in PlainMap's iteration order; for example, entries bucket "b" then
// encrypt true give "map[bucket:b encrypt:true]".
std::string plainMapText(const hcl::PlainMap& m) {
  std::string out = "map[";
  bool first = true;
  for (const auto& [k, v] : m) {
    out += (first ? "" : " ") + k + ":";
    // Nested lists or maps are printed only as "...", so this text is never a full dump of the
    // value.
    if (const auto* s = std::get_if<std::string>(&v.data)) out += *s;
    else if (const auto* b = std::get_if<bool>(&v.data)) out += *b ? "true" : "false";
    else if (const auto* n = std::get_if<hcl::Number>(&v.data)) out += n->ToString();
    else out += "...";
    first = false;
  }
  return out + "]";
}

// Weak typing of the attribute form: texts, numbers and booleans convert
// into each other where the field asks for it.
bool weakBool(const hcl::PlainValue& v, bool& out) {
  // Booleans pass through. Non-zero numbers are true. Null is false. Lists and maps fail, and
  // `out` is left as it was.
  if (const auto* b = std::get_if<bool>(&v.data)) return out = *b, true;
  if (const auto* s = std::get_if<std::string>(&v.data)) {
    if (*s == "1" || *s == "true" || *s == "True" || *s == "TRUE" || *s == "t" || *s == "T") return out = true, true;
    // The empty text counts as false here, alongside the usual false spellings.
    if (s->empty() || *s == "0" || *s == "false" || *s == "False" || *s == "FALSE" || *s == "f" || *s == "F")
      return out = false, true;
    // Any other text, such as "yes", is a decode failure.
    return false;
  }
  if (const auto* n = std::get_if<hcl::Number>(&v.data)) return out = !n->IsZero(), true;
  return v.IsNull() ? (out = false, true) : false;
}

// Booleans become "1" or "0", numbers their ToString text, and null the empty text; lists and maps
// fail.
bool weakString(const hcl::PlainValue& v, std::string& out) {
  if (const auto* s = std::get_if<std::string>(&v.data)) return out = *s, true;
  if (const auto* b = std::get_if<bool>(&v.data)) return out = *b ? "1" : "0", true;
  if (const auto* n = std::get_if<hcl::Number>(&v.data)) return out = n->ToString(), true;
  return v.IsNull() ? (out.clear(), true) : false;
}

}  // namespace

std::string ConfigFile::String() const {
  std::string config = "<nil>";
  // An unknown or null config, or one that fails conversion, prints as "<nil>" instead of raising
  // an error.
  if (BackendConfig.IsKnown() && !BackendConfig.IsNull()) {
    auto [m, err] = plainMapOf(BackendConfig);
    if (!err) config = plainMapText(m);
  }
  return Sprintf("ConfigFile{Backend = %v, Config = %v}", {BackendName, config});
}

// This is the only check made on an evaluated record.
Error Config::Validate() const { return BackendName.empty() ? Error::New(kEmptyBackend) : Error(); }

std::string Config::String() const {
  std::string generate = "<nil>";
  // An absent Generate prints "<nil>"; a present one prints "{path if_exists}".
  if (Generate) {
    generate = "{";
    generate.append(Generate->Path).append(" ").append(Generate->IfExists).append("}");
  }
  // An absent Encryption and an empty one both print as "map[]".
  std::string encryption = Encryption ? plainMapText(*Encryption) : "map[]";
  return Sprintf(
      "RemoteState{Backend = %v, DisableInit = %v, DisableDependencyOptimization = %v, Generate = %v, Config = %v, "
      "Encryption = %v}",
      {BackendName, DisableInit, DisableDependencyOptimization, generate, plainMapText(BackendConfig), encryption});
}

std::pair<std::shared_ptr<Config>, Error> ConvertConfigFile(const ConfigFile& file) {
  // The backend config is converted first, so a config that cannot be converted fails before the
  // backend name is ever checked.
  auto [backendConfig, err] = plainMapOf(file.BackendConfig);
  if (err) return {nullptr, err};
  auto out = std::make_shared<Config>();
  out->BackendName = file.BackendName;
  if (file.Generate) out->Generate = ConfigGenerate{file.Generate->Path, file.Generate->IfExists};
  out->BackendConfig = std::move(backendConfig);
  // A null encryption value is treated the same as an absent one.
  if (file.Encryption && !file.Encryption->IsNull()) {
    auto [enc, encErr] = plainMapOf(*file.Encryption);
    if (encErr) return {nullptr, encErr};
    out->Encryption = std::move(enc);
  }
  // Unset flags in the written block become false.
  out->DisableInit = file.DisableInit.value_or(false);
  out->DisableDependencyOptimization = file.DisableDependencyOptimization.value_or(false);
  // Validation runs last, after every field is filled, so the returned record is complete even
  // when the empty-backend error comes with it.
  return {out, out->Validate()};
}

// Keys that are not recognised are skipped. Validate is not called here, so a missing or empty
// backend gives a record and no error.
std::pair<std::shared_ptr<Config>, Error> ConfigFromMap(const hcl::PlainMap& map) {
  auto out = std::make_shared<Config>();
  for (const auto& [key, v] : map) {
    bool ok = true;
    if (key == "backend") {
      ok = weakString(v, out->BackendName);
    } else if (key == "config") {
      // Null is accepted and leaves the field at its default; any value that is not a map fails.
      if (const auto* m = std::get_if<hcl::PlainMap>(&v.data)) out->BackendConfig = *m;
      else ok = v.IsNull();
    } else if (key == "encryption") {
      if (const auto* m = std::get_if<hcl::PlainMap>(&v.data)) out->Encryption = *m;
      else ok = v.IsNull();
    } else if (key == "disable_init") {
      ok = weakBool(v, out->DisableInit);
    } else if (key == "disable_dependency_optimization") {
      ok = weakBool(v, out->DisableDependencyOptimization);
    } else if (key == "generate") {
      // Inner keys other than path and if_exists are ignored. Once one conversion fails, `ok &&
      // ...` skips the later ones, and the error at the end of the loop discards the record.
      if (const auto* m = std::get_if<hcl::PlainMap>(&v.data)) {
        ConfigGenerate g;
        for (const auto& [gk, gv] : *m) {
          if (gk == "path") ok = ok && weakString(gv, g.Path);
          if (gk == "if_exists") ok = ok && weakString(gv, g.IfExists);
        }
        out->Generate = g;
      } else {
        ok = v.IsNull();
      }
    }
    // Decoding stops at the first key that fails; %q quotes that key in the message.
    if (!ok) return {nullptr, Errorf("remote_state: cannot decode %q", {key})};
  }
  return {out, {}};
}

std::shared_ptr<RemoteState> NewRemoteState(std::shared_ptr<const Config> config) {
  auto rs = std::make_shared<RemoteState>();
  // The name must match exactly: "s3" and "gcs" select their own backend, while "S3", any other
  // name, or a null config select "common".
  rs->backend = config && (config->BackendName == "s3" || config->BackendName == "gcs") ? config->BackendName : "common";
  rs->config = std::move(config);
  return rs;
}

}  // namespace cw::config
