// Registry of hcltool subcommands: each *_cmd.cpp registers one at start-up.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hcltool {

// A subcommand gets its arguments after the subcommand name and returns the
// process exit status: 0 output written, 2 bad usage or unreadable input.
using Command = std::function<int(const std::vector<std::string>& args)>;

std::map<std::string, Command>& Commands();

// Registers a subcommand; used as `static const bool r = RegisterCommand(...)`.
bool RegisterCommand(const std::string& name, Command command);

// Reads FILE, or standard input when path is empty. False when unreadable.
bool ReadInput(const std::string& path, std::string& out);

// Reads the arguments `[--filename NAME] [FILE]` shared by the source-reading
// subcommands and the source they name. On bad usage or an unreadable file it
// prints the message for `command` on stderr and returns false (exit status 2).
bool ReadSourceArgs(const std::string& command, const std::vector<std::string>& args,
                    std::string& filename, std::string& src);

}  // namespace hcltool
