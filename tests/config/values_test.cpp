// The values file of a directory read into one object: present, absent, empty, broken.
#include "config/values.h"

#include <gtest/gtest.h>

#include "hcl/value/json.h"
#include "pipeline_fixture.h"

namespace cw::config {
namespace {

using testing::Analysis;
using testing::TempTree;

TEST(ReadValues, ObjectOfTheFilesAttributes) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: the directory has no values file
    const char* want;  // JSON of the object; nullptr: no value
    const char* wantErr;
  };
  const Case cases[] = {
      {"no values file", nullptr, nullptr, ""},
      {"empty file", "", "{}", ""},
      {"attributes evaluated in the directory",
       "region = \"eu\"\nzones  = [for z in [\"a\", \"b\"] : \"${upper(z)}\"]\ndir    = basename(get_copperwick_dir())\n",
       R"({"dir":"app","region":"eu","zones":["A","B"]})", ""},
      {"syntax error", "region = \n", nullptr, "*"},
      {"a block", "unit \"x\" {\n}\n", nullptr, "*"},
      {"failing attribute", "a = 1\nb = nosuch()\n", nullptr, "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree("cw-values");
    tree.Mkdir("app");
    if (c.file) tree.Write("app/copperwick.values.hcl", c.file);
    Analysis a(tree.Path("app/copperwick.hcl"));
    auto [values, err] = ReadValues(a.call, *a.ctx, a.logger, tree.Path("app"));
    if (c.want) {
      ASSERT_TRUE(values) << err.Message();
      EXPECT_EQ(hcl::MarshalJSON(*values).value(), c.want);
      EXPECT_TRUE(a.Logged("Reading Copperwick stack values file at " + tree.Path("app/copperwick.values.hcl")));
    } else {
      EXPECT_FALSE(values);
    }
    if (*c.wantErr) {
      EXPECT_TRUE(err);
      // The problem reached the handlers, located in the values file.
      ASSERT_FALSE(a.diags.empty());
      ASSERT_TRUE(a.diags[0].subject);
      EXPECT_EQ(a.diags[0].subject->Filename(), tree.Path("app/copperwick.values.hcl"));
    } else {
      EXPECT_FALSE(err) << err.Message();
    }
  }
}

TEST(ReadValues, EmptyDirectoryIsAnError) {
  Analysis a("/w/copperwick.hcl");
  auto [values, err] = ReadValues(a.call, *a.ctx, a.logger, "");
  EXPECT_FALSE(values);
  EXPECT_EQ(err.Message(), "ReadValues: directory path cannot be empty");
}

}  // namespace
}  // namespace cw::config
