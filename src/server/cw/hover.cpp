// The hover target from the cursor word.
#include "server/cw/hover.h"

#include "config/as_value.h"
#include "config/model.h"
#include "hcl/value/operations.h"
#include "server/cw/rename.h"
#include "server/cw/text.h"

namespace cw::server {

// Reads the raw word at the cursor, not the syntax tree, so it answers for text that does not
// parse. `foo` (no dot) and `local.a.b` (two dots) both come back with the "null" context. The
// word itself is kept for the caller.
std::pair<std::string, std::string> GetHoverTargetWithContext(logger::Logger& log,
                                                              const Store& store,
                                                              ast::TextPosition position) {
  std::string word = GetCursorWord(store.document, position.line, position.byte);
  if (word.empty()) {
    log.Debug("No word found", "line", position.line, "character", position.byte);
    return {"", std::string(kContextNull)};
  }
  const size_t dot = word.find('.');
  if (dot == std::string::npos || word.find('.', dot + 1) != std::string::npos) {
    log.Debug("Invalid word found", "line", position.line, "character", position.byte, "word",
              word);
    return {word, std::string(kContextNull)};
  }
  // A byte-wise comparison of the part before the dot with "local": `locals.x` or `Local.x` stay
  // "null".
  if (std::string_view(word).substr(0, dot) == kContextLocal) {
    std::string local = word.substr(dot + 1);
    log.Debug("Found local variable", "line", position.line, "character", position.byte,
              "local", local);
    return {local, std::string(kContextLocal)};
  }
  return {word, std::string(kContextNull)};
}

// Each guard returns nullopt. The configuration's Locals map is checked first, so a name it lacks
// never reaches the value lookups. The value is then read as the "locals" attribute of the value
// form, then the name's attribute within it.
std::optional<std::string> RenderLocalHover(const Store& store, const std::string& name) {
  if (name.empty() || store.cfg == nullptr || !store.cfg->Locals ||
      !store.cfg->Locals->contains(name) || store.cfgAsCty.IsNull()) {
    return std::nullopt;
  }
  hcl::ValueResult locals = hcl::GetAttr(store.cfgAsCty, "locals");
  if (!locals) return std::nullopt;
  hcl::ValueResult value = hcl::GetAttr(locals.value(), name);
  if (!value) return std::nullopt;
  auto [text, err] = config::RenderAttributeHCL(name, value.value());
  // A render error gives no hover at all rather than partial text.
  if (err) return std::nullopt;
  return WrapAsHCLCodeFence(text);
}

}  // namespace cw::server
