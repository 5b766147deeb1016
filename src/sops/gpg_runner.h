// Running the gpg program directly (no shell) with input on its standard input; private to the decryptor so it can later give way to a shared process module.
#pragma once

#include <string>
#include <vector>

#include "support/error.h"

namespace cw::sops {

struct GpgResult {
  Error error;  // the program could not be started, or timed out
  int exitCode = -1;
  std::string stdoutText;
  std::string stderrText;
};

// Runs `program` (looked up on the search path) with `args`, the process
// environment, `input` on standard input, and both outputs captured (each
// capped at one MiB). A run longer than 30 seconds is killed.
GpgResult RunGpg(const std::string& program, const std::vector<std::string>& args, const std::string& input);

}  // namespace cw::sops
