// The conversion of a decoded unit file, in the order its fields are filled.
#include "config/unit_conversion.h"

#include <map>
#include <vector>

#include "config/analysis_budget.h"
#include "config/errors.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "support/goformat.h"

namespace cw::config {
namespace {

// The metadata attached to every field this conversion sets: a single found_in_file entry holding
// the configuration path.
PlainMap foundIn(const std::string& configPath) {
  return PlainMap{{"found_in_file", hcl::PlainValue{configPath}}};
}

// Turns the index of the variant's held alternative into a type word for error messages. Any index
// past the five listed reads as map.
std::string_view plainKind(const hcl::PlainValue& v) {
  switch (v.data.index()) {
    case 0: return "nil";
    case 1: return "bool";
    case 2: return "number";
    case 3: return "string";
    case 4: return "slice";
    default: return "map";
  }
}

// Weakly typed reads of one field of a plain map, as a lenient decoder
// does: texts from numbers and booleans, booleans from numbers and texts.
Error readText(const PlainMap& m, const char* key, std::string& out) {
  // An absent or null key leaves out unchanged and is not an error. A boolean becomes "1" or "0",
  // a number becomes its PlainText form, and a list or map is an error naming the key and the
  // kind.
  auto it = m.find(key);
  if (it == m.end() || it->second.IsNull()) return {};
  const hcl::PlainValue& v = it->second;
  if (const auto* s = std::get_if<std::string>(&v.data)) {
    out = *s;
  } else if (const auto* b = std::get_if<bool>(&v.data)) {
    out.assign(1, *b ? '1' : '0');
  } else if (std::holds_alternative<hcl::Number>(v.data)) {
    out = PlainText(v);
  } else {
    return Errorf("'%s' expected type 'string', got unconvertible type '%s'", {key, plainKind(v)});
  }
  return {};
}

// Unlike the plain overload, a key that is present but null still sets out, to the empty string,
// because the inner read returns without touching s.
Error readText(const PlainMap& m, const char* key, std::optional<std::string>& out) {
  if (m.find(key) == m.end()) return {};
  std::string s;
  if (Error e = readText(m, key, s)) return e;
  out = std::move(s);
  return {};
}

// A number is true unless its text is "0", so 2 gives true. Strings accept only the listed
// spellings, with the empty string read as false. Anything else is an error and leaves out unset.
Error readBool(const PlainMap& m, const char* key, std::optional<bool>& out) {
  auto it = m.find(key);
  if (it == m.end() || it->second.IsNull()) return {};
  const hcl::PlainValue& v = it->second;
  if (const auto* b = std::get_if<bool>(&v.data)) {
    out = *b;
  } else if (std::holds_alternative<hcl::Number>(v.data)) {
    out = PlainText(v) != "0";
  } else if (const auto* s = std::get_if<std::string>(&v.data)) {
    if (s->empty() || *s == "false" || *s == "0" || *s == "f" || *s == "F" || *s == "FALSE" || *s == "False") {
      out = false;
    } else if (*s == "true" || *s == "1" || *s == "t" || *s == "T" || *s == "TRUE" || *s == "True") {
      out = true;
    } else {
      return Errorf("cannot parse '%s' as bool: strconv.ParseBool: parsing %q: invalid syntax", {key, *s});
    }
  } else {
    return Errorf("'%s' expected type 'bool', got unconvertible type '%s'", {key, plainKind(v)});
  }
  return {};
}

// One entry of the `generate` attribute, named by its key.
std::pair<copperwickGenerateBlock, Error> generateBlockFromMap(const std::string& name, const hcl::PlainValue& entry) {
  // The block always carries its name, even when an error is returned.
  copperwickGenerateBlock b;
  b.Name = name;
  const auto* m = std::get_if<PlainMap>(&entry.data);
  if (!m) {
    // A null entry is not an error. It yields a block with only its name, which the if_exists
    // check in convertGenerate then reports.
    if (entry.IsNull()) return {b, {}};
    return {b, Errorf("'' expected a map, got '%s'", {plainKind(entry)})};
  }
  // All seven reads run left to right before the loop looks at their errors. So b is filled as far
  // as each read allowed, and the first error in this order is the one returned.
  for (Error e : {readText(*m, "path", b.Path), readText(*m, "if_exists", b.IfExists),
                  readText(*m, "if_disabled", b.IfDisabled), readText(*m, "comment_prefix", b.CommentPrefix),
                  readText(*m, "contents", b.Contents), readBool(*m, "disable_signature", b.DisableSignature),
                  readBool(*m, "disable", b.Disable)}) {
    if (e) return {b, e};
  }
  return {b, {}};
}

// The generate blocks, then the generate attribute's entries, validated
// into the configuration's GenerateConfigs. A bad if_disabled or an
// undecodable entry stops the conversion (returned as `fatal`).
Error convertGenerate(CopperwickConfig& out, const copperwickConfigFile& file, const std::string& configPath,
                      MultiError& errs) {
  // Blocks come first and attribute entries after them. This order decides the duplicate report
  // order and which settings win in the map below.
  std::vector<copperwickGenerateBlock> blocks = file.GenerateBlocks;
  if (file.GenerateAttrs && !file.GenerateAttrs->IsNull()) {
    auto [m, err] = valueToMap(*file.GenerateAttrs);
    if (err) return err;
    for (const auto& [name, entry] : m) {
      auto [block, decodeErr] = generateBlockFromMap(name, entry);
      if (decodeErr) return decodeErr;
      blocks.push_back(std::move(block));
    }
  }

  std::map<std::string, int> seen;
  std::vector<std::string> duplicates;
  // Counts occurrences per name. A name used three times is listed twice, once for each occurrence
  // after the first.
  for (const auto& b : blocks)
    if (++seen[b.Name] > 1) duplicates.push_back(b.Name);
  if (!duplicates.empty()) errs.Append(Error::Make<DuplicatedGenerateBlocksError>(duplicates));

  for (const auto& b : blocks) {
    // A missing or invalid if_exists only records an error and skips the block. An invalid
    // if_disabled, further down, aborts the whole conversion instead.
    if (b.IfExists.empty()) {
      errs.Append(Errorf("generate block %q is missing required attribute \"if_exists\"", {b.Name}));
      continue;
    }
    auto [ifExists, existsErr] = GenerateConfigExistsFromString(b.IfExists);
    if (existsErr) {
      errs.Append(Errorf("generate block %q: %w", {b.Name, existsErr}));
      continue;
    }
    // An absent if_disabled is taken as "skip", and the comment prefix defaults to "# ". The
    // if_disabled text is stored alongside the parsed value.
    const std::string ifDisabledText = b.IfDisabled.value_or("skip");
    auto [ifDisabled, disabledErr] = GenerateConfigDisabledFromString(ifDisabledText);
    if (disabledErr) return disabledErr;
    GenerateConfig g;
    g.Path = b.Path;
    g.IfExistsStr = b.IfExists;
    g.IfExists = ifExists;
    g.IfDisabledStr = ifDisabledText;
    g.IfDisabled = ifDisabled;
    g.CommentPrefix = b.CommentPrefix.value_or("# ");
    g.Contents = b.Contents;
    g.DisableSignature = b.DisableSignature.value_or(false);
    g.Disable = b.Disable.value_or(false);
    // insert_or_assign lets a later duplicate replace an earlier one. So when a name appears both
    // as a block and as an attribute entry, the attribute entry's settings are kept.
    out.GenerateConfigs.insert_or_assign(b.Name, std::move(g));
    out.SetFieldMetadataWithType("generate", b.Name, foundIn(configPath));
  }
  return {};
}

// The paths of a dependencies block that are not existing directories, as "written (resolved)".
Error validateDependencyPaths(const ModuleDependencies& deps, const std::string& workingDir) {
  std::vector<std::string> missing;
  for (const std::string& written : deps.Paths) {
    std::string path = written;
    // Forward slashes become the platform separator before the path is tested for being absolute.
    // A relative path is then resolved against the working directory.
    for (char& c : path)
      if (c == '/') c = platform::Separator();
    if (!platform::IsAbs(path)) path = platform::Join(workingDir, path);
    platform::FileStatus st = platform::Stat(path);
    // A path that exists but is not a directory counts as missing. Each reported entry is the
    // written path followed by the resolved path in parentheses.
    if (!st.exists || !st.isDirectory) missing.push_back(Sprintf("%s (%s)", {written, path}));
  }
  if (missing.empty()) return {};
  return Error::Make<DependencyDirNotFoundError>(std::move(missing));
}

}  // namespace

std::pair<PlainMap, Error> valueToMap(const hcl::Value& value) {
  // Null gives an empty map. Marks are stripped, then unknowns at any depth become "", so
  // ToPlainMap sees only known values. A value that is not an object or map fails with
  // ToPlainMap's message.
  if (value.IsNull()) return {PlainMap{}, {}};
  hcl::Value prepared = hcl::ReplaceUnknownsDeep(value.UnmarkedDeep(), hcl::Value::StringVal(""));
  auto m = hcl::ToPlainMap(prepared);
  if (!m) return {PlainMap{}, Error::New(m.error().message)};
  return {std::move(m).value(), {}};
}

std::pair<std::shared_ptr<CopperwickConfig>, Error> convertToCopperwickConfig(const CallContext&,
                                                                              const ParsingContext& ctx,
                                                                              const std::string& configPath,
                                                                              const copperwickConfigFile& file) {
  // When the context has a conversion hook, it replaces every step below.
  if (ctx.ConvertToCopperwickConfigFunc) return ctx.ConvertToCopperwickConfigFunc(ctx, configPath, file);

  MultiError errs;
  auto out = std::make_shared<CopperwickConfig>();
  const PlainMap meta = foundIn(configPath);

  // Errors from the remote_state block are collected, not fatal. The attribute form that follows
  // replaces the block's result, and any failure there returns no configuration.
  if (file.RemoteState) {
    auto [remote, err] = ConvertConfigFile(*file.RemoteState);
    errs.Append(err);
    if (remote) out->RemoteState = NewRemoteState(remote);
    out->SetFieldMetadata("remote_state", meta);
  }
  if (file.RemoteStateAttr) {
    // The attribute is first charged to the analysis budget by the value's size; running out of
    // budget ends the conversion.
    if (Error e = spendValueSize(ctx, *file.RemoteStateAttr)) return {nullptr, e};
    auto [m, mapErr] = valueToMap(*file.RemoteStateAttr);
    if (mapErr) return {nullptr, mapErr};
    auto [remote, err] = ConfigFromMap(m);
    if (err) return {nullptr, err};
    out->RemoteState = NewRemoteState(remote);
    out->SetFieldMetadata("remote_state", meta);
  }
  if (file.Terraform) {
    // Hook problems are collected while the terraform block is still copied as it is.
    errs.Append(ValidateHooks(&*file.Terraform));
    out->Terraform = std::make_shared<TerraformConfig>(*file.Terraform);
    out->SetFieldMetadata("terraform", meta);
  }
  if (file.Dependencies) {
    // The directory check only reports problems. The dependencies are kept, and each listed path
    // gets its own metadata entry.
    errs.Append(validateDependencyPaths(*file.Dependencies, ctx.WorkingDir));
    out->Dependencies = std::make_shared<ModuleDependencies>(*file.Dependencies);
    for (const std::string& path : file.Dependencies->Paths) out->SetFieldMetadataWithType("dependencies", path, meta);
  }
  if (!file.CopperwickDependencies.empty()) {
    out->CopperwickDependencies = file.CopperwickDependencies;
    for (const Dependency& d : file.CopperwickDependencies) out->SetFieldMetadataWithType("dependency", d.Name, meta);
  }

  // Copies an optional text field only when the file set it, so unset fields keep their defaults
  // and get no metadata.
  auto copyText = [&](const std::optional<std::string>& from, std::string& to, const char* name) {
    if (!from) return;
    to = *from;
    out->SetFieldMetadata(name, meta);
  };
  copyText(file.TerraformBinary, out->TerraformBinary, "terraform_binary");
  copyText(file.DownloadDir, out->DownloadDir, "download_dir");
  copyText(file.TerraformVersionConstraint, out->TerraformVersionConstraint, "terraform_version_constraint");
  copyText(file.CopperwickVersionConstraint, out->CopperwickVersionConstraint, "copperwick_version_constraint");
  if (file.PreventDestroy) {
    out->PreventDestroy = file.PreventDestroy;
    out->SetFieldMetadata("prevent_destroy", meta);
  }
  copyText(file.IamRole, out->IamRole, "iam_role");
  if (file.IamAssumeRoleDuration) {
    out->IamAssumeRoleDuration = file.IamAssumeRoleDuration;
    out->SetFieldMetadata("iam_assume_role_duration", meta);
  }
  copyText(file.IamAssumeRoleSessionName, out->IamAssumeRoleSessionName, "iam_assume_role_session_name");
  copyText(file.IamWebIdentityToken, out->IamWebIdentityToken, "iam_web_identity_token");
  if (file.Engine) {
    out->Engine = std::make_shared<EngineConfig>(*file.Engine);
    out->SetFieldMetadata("engine", meta);
  }

  if (!file.FeatureFlags.empty()) {
    out->FeatureFlags = file.FeatureFlags;
    for (const auto& f : file.FeatureFlags)
      if (f) out->SetFieldMetadataWithType("feature", f->Name, meta);
  }
  if (file.Exclude) {
    out->Exclude = std::make_shared<ExcludeConfig>(*file.Exclude);
    out->SetFieldMetadata("exclude", meta);
  }
  if (file.Errors) {
    out->Errors = std::make_shared<ErrorsConfig>(*file.Errors);
    out->SetFieldMetadata("errors", meta);
  }

  // Generate settings are converted after all the other fields. A fatal result from them discards
  // the partly built configuration.
  if (Error fatal = convertGenerate(*out, file, configPath, errs)) return {nullptr, fatal};

  if (file.Inputs) {
    // If the inputs value is over budget, the error is reported and inputs stay unset. A
    // conversion error is reported too, and the empty map it yields is still assigned.
    if (Error e = spendValueSize(ctx, *file.Inputs)) {
      errs.Append(e);
    } else {
      auto [m, err] = valueToMap(*file.Inputs);
      errs.Append(err);
      out->Inputs = std::move(m);
      out->SetFieldMetadataMap("inputs", out->Inputs, meta);
    }
  }

  // Locals come from the parsing context, not from the decoded record. An empty locals object sets
  // neither the field nor its metadata.
  if (ctx.Locals && !ctx.Locals->IsNull()) {
    if (Error e = spendValueSize(ctx, *ctx.Locals)) return {nullptr, e};
    auto [m, err] = valueToMap(*ctx.Locals);
    if (err) return {nullptr, err};
    if (!m.empty()) {
      out->SetFieldMetadataMap("locals", m, meta);
      out->Locals = std::move(m);
    }
  }
  return {out, errs.ErrorOrNil()};
}

}  // namespace cw::config
