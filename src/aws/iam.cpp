// IAM operations over the query protocol.
#include "aws/iam.h"

#include "aws/service_call.h"

namespace cw::aws {

// The action takes no parameters. Texts collects the text of every "member" element under the
// path, so an account with no alias gives an empty vector rather than an error.
std::pair<std::vector<std::string>, Error> ListAccountAliases(const ClientConfig& config) {
  auto [doc, err] = CallQuery(config, Service::IAM, "ListAccountAliases", "2010-05-08", {});
  if (err) return {{}, err};
  return {doc.Texts({"ListAccountAliasesResponse", "ListAccountAliasesResult", "AccountAliases", "member"}), Error()};
}

}  // namespace cw::aws
