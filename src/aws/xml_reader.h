// Reading the few values the client needs out of an XML service response.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::aws {

// A parsed XML document. Parsing never loads external entities or DTDs
// and never touches the network; a malformed document gives nullopt.
class XmlDocument {
 public:
  // An empty document: every path leads nowhere.
  XmlDocument() = default;
  static std::optional<XmlDocument> Parse(std::string_view text);

  // The text of the first element reached from the root by a path of local
  // names (namespaces ignored), each step a child of the previous; the root
  // element itself is the first step. nullopt when the path leads nowhere.
  std::optional<std::string> Text(const std::vector<std::string>& path) const;
  // The texts of every element reached by the path, in document order.
  std::vector<std::string> Texts(const std::vector<std::string>& path) const;

 private:
  struct Doc;
  explicit XmlDocument(std::shared_ptr<Doc> doc) : doc_(std::move(doc)) {}
  std::shared_ptr<Doc> doc_;
};

}  // namespace cw::aws
