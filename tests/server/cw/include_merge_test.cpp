// What a unit that includes a root file stores after its analysis: the run-control blocks
// (errors, exclude) of the value form, as the merge strategy of the include leaves them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hcl/value/json.h"
#include "platform/uri.h"
#include "server/cw/state.h"
#include "test_log.h"

namespace cw::server {
namespace {

namespace fs = std::filesystem;

// The JSON of the value at the path of attribute names; "absent" when there is none.
std::string json(const hcl::Value& v, std::initializer_list<std::string_view> path) {
  const hcl::Value* at = &v;
  for (std::string_view name : path) {
    at = at->Find(name);
    if (at == nullptr) return "absent";
  }
  auto r = hcl::MarshalJSON(*at);
  return r ? r.value() : "<unencodable>";
}

TEST(IncludeMergeValue, RunControlBlocksFollowTheStrategy) {
  const fs::path root = fs::temp_directory_path() / ("cw-include-merge-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "live" / "app");
  std::ofstream(root / "live" / "root.hcl")
      << "exclude {\n  if = true\n  actions = [\"plan\"]\n}\n"
         "errors {\n  retry \"net\" {\n    retryable_errors = [\"b\", \"a\"]\n    max_attempts = 3\n"
         "    sleep_interval_sec = 5\n  }\n}\n";
  const std::string unit = (root / "live" / "app" / "copperwick.hcl").string();
  const std::string uri = platform::URIFromFileName(unit);
  const std::string childErrors =
      "errors {\n  retry \"net\" {\n    retryable_errors = [\"a\", \"c\"]\n    max_attempts = 0\n"
      "    sleep_interval_sec = 1\n  }\n}\n";
  struct Case {
    const char* strategy;
    const char* childExclude;
    const char* wantErrors;   // JSON of the value form's errors.retry
    const char* wantExclude;  // JSON of the value form's exclude
  };
  const Case cases[] = {
      // Deep: retry blocks of one label merged, their patterns joined and sorted. In every
      // strategy the full evaluation keeps the unit's own exclude block (or none), never the
      // root's: exclude is merged only where runs are decided, in the partial parse.
      {"deep", "exclude {\n  if = false\n  actions = [\"apply\"]\n}\n",
       R"([{"max_attempts":3,"name":"net","retryable_errors":["a","b","c"],"sleep_interval_sec":1}])",
       R"({"actions":["apply"],"exclude_dependencies":false,"if":false})"},
      // Shallow: the unit's errors block replaces the root's whole; the unit has no exclude.
      {"shallow", "",
       R"([{"max_attempts":0,"name":"net","retryable_errors":["a","c"],"sleep_interval_sec":1}])", "absent"},
      // No merge: nothing of the root.
      {"no_merge", "",
       R"([{"max_attempts":0,"name":"net","retryable_errors":["a","c"],"sleep_interval_sec":1}])", "absent"},
  };
  for (const Case& c : cases) {
    CapturedLog log(logger::kError);
    State state;
    state.OpenDocument(log.get(), uri,
                       std::string("include \"root\" {\n  path = \"../root.hcl\"\n  merge_strategy = \"") + c.strategy +
                           "\"\n}\n" + c.childExclude + childErrors);
    const Store* store = state.Find(uri);
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->cfgAsCty.IsNull()) << c.strategy;
    EXPECT_EQ(json(store->cfgAsCty, {"errors", "retry"}), c.wantErrors) << c.strategy;
    EXPECT_EQ(json(store->cfgAsCty, {"exclude"}), c.wantExclude) << c.strategy;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace cw::server
