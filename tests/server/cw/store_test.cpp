// File kinds by base name.
#include "server/cw/store.h"

#include <gtest/gtest.h>

namespace cw::server {
namespace {

// Only the exact, case-sensitive base name selects a kind: other casing, an extra suffix, a
// directory named like a unit file, any other name and an empty path all give Unknown.
TEST(StoreTest, DetectFileTypeByBaseNameOnly) {
  const std::pair<const char*, FileType> cases[] = {
      {"/u/live/copperwick.hcl", FileType::Unit},    {"copperwick.hcl", FileType::Unit},
      {"/u/copperwick.stack.hcl", FileType::Stack},  {"/u/copperwick.values.hcl", FileType::Values},
      {"/u/Copperwick.hcl", FileType::Unknown},      {"/u/copperwick.HCL", FileType::Unknown},
      {"/u/copperwick.hcl.json", FileType::Unknown}, {"/u/root.hcl", FileType::Unknown},
      {"/copperwick.hcl/x.hcl", FileType::Unknown},  {"", FileType::Unknown},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(DetectFileType(name), want) << name;
}

}  // namespace
}  // namespace cw::server
