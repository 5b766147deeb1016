// File-status queries against a temporary directory.
#include "platform/file_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace cw::platform {
namespace {

TEST(FileStatusTest, ReportsFilesDirectoriesAndMissingPaths) {
  namespace fs = std::filesystem;
  // The random suffix keeps runs that share a temporary directory apart.
  fs::path dir =
      fs::temp_directory_path() / ("cw_platform_stat_" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  std::ofstream(dir / "copperwick.hcl") << "x = 1\n";

  FileStatus file = Stat((dir / "copperwick.hcl").string());
  EXPECT_TRUE(file.exists);
  EXPECT_FALSE(file.isDirectory);
  // A successful Stat leaves the error string empty.
  EXPECT_EQ(file.error, "");

  FileStatus d = Stat(dir.string());
  EXPECT_TRUE(d.exists);
  EXPECT_TRUE(d.isDirectory);

  // The parent "nope" is missing too, and the result is still reported as a plain missing path,
  // with an error in the form "stat <path>: no such file or directory".
  std::string missing = (dir / "nope" / "copperwick.hcl").string();
  FileStatus m = Stat(missing);
  EXPECT_FALSE(m.exists);
  EXPECT_EQ(m.error, "stat " + missing + ": no such file or directory");

  fs::remove_all(dir);
}

}  // namespace
}  // namespace cw::platform
