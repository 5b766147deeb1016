// Definition targets from the syntax tree.
#include "server/cw/definition.h"

#include <nlohmann/json.hpp>

#include "config/model.h"
#include "config/unit_pipeline.h"
#include "platform/file_status.h"
#include "platform/path.h"
#include "server/ast/indexed_ast.h"
#include "server/ast/position.h"
#include "server/cw/rename.h"

namespace cw::server {

namespace syn = hcl::syntax;

// Needs at least two steps: a root step named "local" followed by an attribute step. So `local`
// alone or `local[0]` gives nullopt. Later steps are ignored, so `local.a.b` yields "a".
std::optional<std::string> traversalDefinitionTarget(const syn::ScopeTraversalExpr& expr) {
  const hcl::Traversal& t = expr.traversal;
  if (t.size() < 2 || !t[0].IsRoot() || t[0].name != kContextLocal || !t[1].IsAttr()) {
    return std::nullopt;
  }
  return t[1].name;
}

std::pair<std::string, std::string> GetDefinitionTargetWithContext(logger::Logger& log,
                                                                   const Store& store,
                                                                   ast::TextPosition position) {
  // The one answer returned on every failure path; callers tell it apart by its "null" context.
  const std::pair<std::string, std::string> none{"", std::string(kContextNull)};
  if (store.ast == nullptr) {
    log.Debug("No AST found");
    return none;
  }
  // The tree indexes nodes by HCL positions, so the cursor's text position is converted before the
  // lookup.
  const ast::IndexedNode* node = store.ast->FindNodeAt(store.ast->Positions().ToHCL(position));
  if (node == nullptr) {
    log.Debug("No node found at", "line", position.line, "character", position.byte);
    return none;
  }
  // The first helper that yields a label decides, so a node that is an include label is never also
  // tried as a dependency or a local.
  if (std::optional<std::string> label = ast::GetNodeIncludeLabel(node)) {
    log.Debug("Found include", "label", *label);
    return {*label, std::string(kContextInclude)};
  }
  if (std::optional<std::string> label = ast::GetNodeDependencyLabel(node)) {
    log.Debug("Found dependency", "label", *label);
    return {*label, std::string(kContextDependency)};
  }
  // Only a scope traversal can name a local; any other node kind falls through to the null answer.
  // The cursor may sit anywhere on the traversal, such as on `.b` of `local.a.b`, and still yields
  // "a".
  if (const auto* expr = node->As<syn::ScopeTraversalExpr>()) {
    if (std::optional<std::string> name = traversalDefinitionTarget(*expr)) {
      log.Debug("Found traversal target", "name", *name, "context", kContextLocal);
      return {*name, std::string(kContextLocal)};
    }
  }
  log.Debug("No definition found at", "line", position.line, "character", position.byte);
  return none;
}

// Reuses the rename lookup, so the cursor must be on `local.<name>` or on a locals attribute's
// name. A name that differs from the one found there gives nullopt. Occurrences come sorted, and
// the definition lookup contributes at most one, so the first definition found is the only one.
std::optional<ast::TextRange> FindLocalDefinition(logger::Logger& log, const Store& store,
                                                  const std::string& fileName,
                                                  ast::TextPosition position,
                                                  const std::string& name) {
  RenameTarget target = GetRenameTarget(log, store, position);
  if (target.context != kContextLocal || target.name != name) return std::nullopt;
  for (const Occurrence& o : FindAllOccurrences(target, fileName, store)) {
    if (o.isDefinition) return o.range;
  }
  return std::nullopt;
}

namespace {

// Used only for logging. Absent optional fields become JSON null, and ordered_json keeps the keys
// in insertion order.
nlohmann::ordered_json includeJSON(const config::IncludeConfig& include) {
  nlohmann::ordered_json j;
  j["Name"] = include.Name;
  j["Path"] = include.Path;
  j["Expose"] = include.Expose ? nlohmann::ordered_json(*include.Expose) : nullptr;
  j["MergeStrategy"] = include.MergeStrategy ? nlohmann::ordered_json(*include.MergeStrategy) : nullptr;
  return j;
}

// All three must hold before AsString is called on the value. This holds for a non-string value
// and for one that is still unknown during evaluation.
bool knownText(const hcl::Value& v) { return !v.IsNull() && v.IsWhollyKnown() && v.type().IsString(); }

// A `config_path` that is not known text logs as null rather than being read; an unset Enabled
// logs as null.
nlohmann::ordered_json dependencyJSON(const config::Dependency& dep) {
  nlohmann::ordered_json j;
  j["Name"] = dep.Name;
  j["ConfigPath"] = knownText(dep.ConfigPath) ? nlohmann::ordered_json(dep.ConfigPath.AsString()) : nullptr;
  j["Enabled"] = dep.Enabled ? nlohmann::ordered_json(*dep.Enabled) : nullptr;
  return j;
}

// A relative path is taken from the directory of the document that wrote it.
std::string fromDocumentDir(const std::string& fileName, const std::string& path) {
  // An absolute path is only cleaned. A relative one is joined to the document's directory, for
  // example fileName "/w/app/copperwick.hcl" and path "../root.hcl" give Join("/w/app",
  // "../root.hcl").
  if (platform::IsAbs(path)) return platform::Clean(path);
  return platform::Join(platform::Dir(fileName), path);
}

}  // namespace

std::optional<std::string> FindIncludeTarget(logger::Logger& log, const Store& store,
                                             const std::string& fileName, const std::string& label) {
  log.Debug("Store content", "store", store);
  if (store.cfg == nullptr) return std::nullopt;
  // Starting from an empty object makes a configuration without includes log as {} instead of
  // null.
  nlohmann::ordered_json includes = nlohmann::ordered_json::object();
  for (const auto& [name, include] : store.cfg->ProcessedIncludes) includes[name] = includeJSON(include);
  log.Debug("Includes", "includes", includes);
  // The label must match an include name exactly.
  auto it = store.cfg->ProcessedIncludes.find(label);
  if (it == store.cfg->ProcessedIncludes.end()) return std::nullopt;
  log.Debug("Jumping to target", "include", includeJSON(it->second));
  // An include whose path did not evaluate names no file.
  if (it->second.Path.empty()) return std::nullopt;
  return fromDocumentDir(fileName, it->second.Path);
}

std::optional<std::string> FindDependencyTarget(logger::Logger& log, const Store& store,
                                                const std::string& fileName, const std::string& label) {
  log.Debug("Store content", "store", store);
  if (store.cfg == nullptr) return std::nullopt;
  // Starting from an empty array makes a configuration without dependencies log as [] instead of
  // null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const config::Dependency& dep : store.cfg->CopperwickDependencies) list.push_back(dependencyJSON(dep));
  log.Debug("Dependencies", "dependencies", list);
  // The first dependency whose name equals the label decides. Later dependencies with the same
  // name are never reached, even when this one has no usable path.
  for (const config::Dependency& dep : store.cfg->CopperwickDependencies) {
    if (dep.Name != label) continue;
    log.Debug("Jumping to target", "dependency", dependencyJSON(dep));
    if (!knownText(dep.ConfigPath)) return std::nullopt;
    // The unit the library reads: a directory stands for its default configuration file
    // (the JSON one when present), a file for itself.
    const std::string target = config::GetDefaultConfigPath(fromDocumentDir(fileName, std::string(dep.ConfigPath.AsString())));
    // Existence is checked on the resolved file, not on the written path. So a directory that
    // lacks its configuration file yields nullopt and a warning carrying the stat error.
    platform::FileStatus status = platform::Stat(target);
    if (!status.exists) {
      log.Warn("Dependency does not exist", "dependency", dependencyJSON(dep), "error",
               logger::Err{status.error});
      return std::nullopt;
    }
    return target;
  }
  // No dependency carries the label.
  return std::nullopt;
}

}  // namespace cw::server
