// Whole-file reads refuse what is not a regular file, so that a configuration naming a
// device or a pipe (an include, a dependency, a variables or key file) cannot block or
// fill memory on every keystroke.
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace cw::platform {
namespace {

TEST(ReadFile, ReadsRegularFilesAndRefusesEverythingElse) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cw-read-file-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "unit.hcl") << "a = 1\n";
  std::filesystem::create_symlink(dir / "unit.hcl", dir / "link.hcl");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string wantText;
    std::string wantError;
  };
  const std::string d = dir.string();
  const Case cases[] = {
      {d + "/unit.hcl", "a = 1\n", ""},
      {d + "/link.hcl", "a = 1\n", ""},
      {d + "/missing.hcl", "", "open " + d + "/missing.hcl: no such file or directory"},
      {d, "", "read " + d + ": is a directory"},
      {d + "/fifo", "", "read " + d + "/fifo: not a regular file"},
      {"/dev/zero", "", "read /dev/zero: not a regular file"},
  };
  for (const Case& c : cases) {
    auto [text, err] = ReadFile(c.path);
    EXPECT_EQ(text, c.wantText) << c.path;
    EXPECT_EQ(err ? err.Message() : "", c.wantError) << c.path;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cw::platform
