// Subcommand registry and input reading shared by every hcltool subcommand.
#include "command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace hcltool {

// The registry is a function-local static, so registrations made from other files' static
// initializers find it already built, whatever order those files initialize in.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

// Returns true only so a call can initialize a static bool at start-up; a second registration
// under the same name replaces the first.
bool RegisterCommand(const std::string& name, Command command) {
  Commands()[name] = std::move(command);
  return true;
}

bool ReadInput(const std::string& path, std::string& out) {
  if (path.empty()) {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    out = buffer.str();
    // End of input is not a failure here; only a stream error is.
    return !std::cin.bad();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool ReadSourceArgs(const std::string& command, const std::vector<std::string>& args,
                    std::string& filename, std::string& src) {
  // Used as the displayed file name when no --filename is given.
  filename = "test.hcl";
  std::string path;
  size_t i = 0;
  // "--filename" counts only as the first argument with a value after it; `[--filename]` alone
  // becomes the path, so reading a file named "--filename" is tried.
  if (i + 1 < args.size() && args[i] == "--filename") {
    filename = args[i + 1];
    i += 2;
  }
  if (i < args.size()) path = args[i++];
  if (i < args.size()) {
    std::cerr << "usage: hcltool " << command << " [--filename NAME] [FILE]\n";
    return false;
  }
  if (!ReadInput(path, src)) {
    std::cerr << "hcltool " << command << ": cannot read "
              << (path.empty() ? "standard input" : path) << '\n';
    return false;
  }
  return true;
}

}  // namespace hcltool
