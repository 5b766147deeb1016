// Subcommand registry and input reading shared by every hcltool subcommand.
#include "command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace hcltool {

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

bool RegisterCommand(const std::string& name, Command command) {
  Commands()[name] = std::move(command);
  return true;
}

bool ReadInput(const std::string& path, std::string& out) {
  if (path.empty()) {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    out = buffer.str();
    return !std::cin.bad();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace hcltool
