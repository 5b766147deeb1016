// XmlDocument over libxml2's tree parser, with entity substitution, DTD loading and network access off.
#include "aws/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

namespace cw::aws {

// Owns the libxml2 document and frees it on destruction. Copying is deleted, so the last
// XmlDocument sharing it through shared_ptr frees it once.
struct XmlDocument::Doc {
  explicit Doc(xmlDocPtr d) : doc(d) {}
  ~Doc() { xmlFreeDoc(doc); }
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  xmlDocPtr doc;
};

namespace {

bool hasName(xmlNodePtr node, const std::string& name) {
  // Only element nodes match. libxml2 keeps the prefix apart from node->name, so matching ignores
  // namespaces.
  return node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name);
}

std::string textOf(xmlNodePtr node) {
  // xmlNodeGetContent returns a newly allocated concatenation of all text beneath the node, which
  // must be released with xmlFree.
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

// Depth-first: the node must match path[step], and at the last step it is collected. With
// firstOnly, the loop stops after the first match.
void collect(xmlNodePtr node, const std::vector<std::string>& path, size_t step, std::vector<xmlNodePtr>& out,
             bool firstOnly) {
  if (!hasName(node, path[step])) return;
  if (step + 1 == path.size()) {
    out.push_back(node);
    return;
  }
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
    collect(child, path, step + 1, out, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

std::vector<xmlNodePtr> find(xmlDocPtr doc, const std::vector<std::string>& path, bool firstOnly) {
  std::vector<xmlNodePtr> out;
  if (doc == nullptr) return out;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  // An empty path or a document without a root finds nothing.
  if (root != nullptr && !path.empty()) collect(root, path, 0, out, firstOnly);
  return out;
}

}  // namespace

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text) {
  static std::once_flag once;
  // call_once runs libxml2's global setup once, even when Parse is first reached from several
  // threads.
  std::call_once(once, [] { xmlInitParser(); });
  // xmlReadMemory takes an int length, so larger text is refused rather than truncated.
  if (text.size() > size_t(INT_MAX)) return std::nullopt;
  // NONET forbids network fetches, and NOERROR/NOWARNING keep libxml2 from printing diagnostics.
  // Malformed input gives a null document.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "response.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return std::nullopt;
  return XmlDocument(std::make_shared<Doc>(doc));
}

std::optional<std::string> XmlDocument::Text(const std::vector<std::string>& path) const {
  // A default-constructed XmlDocument has no doc_, so every path finds nothing.
  auto nodes = find(doc_ ? doc_->doc : nullptr, path, true);
  if (nodes.empty()) return std::nullopt;
  return textOf(nodes.front());
}

std::vector<std::string> XmlDocument::Texts(const std::vector<std::string>& path) const {
  std::vector<std::string> out;
  for (xmlNodePtr node : find(doc_ ? doc_->doc : nullptr, path, false)) out.push_back(textOf(node));
  return out;
}

}  // namespace cw::aws
