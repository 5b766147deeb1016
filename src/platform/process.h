// Running a program as a child process: no shell, an exact environment, both output streams
// captured, bounded in time and size.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace cw::platform {

// How much of each output stream a run keeps by default.
inline constexpr size_t kDefaultMaxProcessOutput = size_t{32} << 20;

// What to run and how.
struct ProcessSpec {
  // A name without a path separator is looked up with LookPath;
  // a path with one is used as it is (a relative one from `dir`).
  std::string program;
  std::vector<std::string> args;
  // The child's working directory; empty: this process's.
  std::string dir;
  // The child's whole environment, as "NAME=value" entries; nothing of this
  // process's own environment is passed on.
  std::vector<std::string> env;
  // How long the run may take before the child's whole process group is
  // killed; zero or less: no bound.
  std::chrono::milliseconds timeout{0};
  // Bytes kept per stream; a child writing more is killed.
  size_t maxOutputBytes = kDefaultMaxProcessOutput;
  // What the child reads on its standard input, written through a pipe that
  // is closed once all of it went in; unset: the null device. A child that
  // exits or closes its input before reading it all is not an error.
  std::optional<std::string> input;
};

// Why a run failed.
enum class ProcessFailure { NotFound, StartFailed, ExitStatus, Signaled, TimedOut, OutputTooLarge };

// A failed run. Its message names the command line and the reason; for a
// non-zero exit it adds the start of what the child wrote to standard error.
struct ProcessError : ErrorDetail {
  ProcessFailure failure = ProcessFailure::StartFailed;
  std::string commandLine;               // the program and arguments separated by blanks
  std::string reason;                    // the system's reason for NotFound and StartFailed
  int exitCode = -1;                     // ExitStatus
  int signal = 0;                        // Signaled
  std::chrono::milliseconds timeout{0};  // TimedOut
  size_t limit = 0;                      // OutputTooLarge
  std::string stream;                    // OutputTooLarge: "standard output" or "standard error"
  std::string stderrText;  // ExitStatus: the start of what the child wrote to standard error

  std::string Message() const override;
};

// The outcome of a run. The streams hold what was captured also when the
// run failed (cut at the limit for OutputTooLarge).
struct ProcessResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when the child did not exit normally
  Error error;        // a ProcessError, or none when the child exited with 0
};

// Runs the program to completion on the calling thread. Its standard input
// is `spec.input` or the null device; its outputs go to pipes that are
// drained while the input is written, so a child filling one never blocks on
// the other, nor on a caller waiting to hand it more input. No descriptor
// of this process reaches the child, and signals this process ignores are
// restored to their defaults in it. The child leads a new process group:
// on a timeout or too much output the whole group is killed, and so are
// any of its members still holding the pipes shortly after the child ended.
// Never throws.
ProcessResult RunProcess(const ProcessSpec& spec);

// The path of the executable file `program` on the PATH this process
// started with (empty elements skipped); the program itself when it
// contains a separator; nullopt when none is found.
std::optional<std::string> LookPath(std::string_view program);

}  // namespace cw::platform
