// hcltool: prints any stage of our HCL implementation in the oracle's formats.
#include <iostream>

#include "command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  auto& commands = hcltool::Commands();
  if (argc < 2 || !commands.count(argv[1])) {
    std::cerr << "usage: hcltool COMMAND [ARGS]\ncommands:";
    for (const auto& [name, _] : commands) std::cerr << ' ' << name;
    std::cerr << '\n';
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  return commands.at(argv[1])(args);
}
