// The library's log levels, their names and the table that maps them to output thresholds.
#pragma once

#include <string_view>

#include "support/error.h"

namespace cw::cwlog {

enum class Level : int { Stderr = 0, Stdout = 1, Error = 2, Warn = 3, Info = 4, Debug = 5, Trace = 6 };

enum class LevelForm { Full, Short, Tiny };

// "stderr"/"std"/"s", "stdout"/"std"/"s", "error"/"err"/"e", "warn"/"wrn"/"w",
// "info"/"inf"/"i", "debug"/"deb"/"d", "trace"/"trc"/"t"; "" for a level
// outside the table.
std::string_view LevelName(Level level, LevelForm form = LevelForm::Full);

// The threshold number of a level (level + 2); 0 for a level not in the table.
int LevelNumber(Level level);
// The level whose number is `number`; Stderr (0) when none is.
Level LevelFromNumber(int number);

struct ParsedLevel {
  Level level = Level::Stderr;
  Error error;
};

// The level whose full name equals `name`, letter case ignored; otherwise
// the error `invalid level "x", supported levels: stderr, stdout, ...`.
ParsedLevel ParseLevel(std::string_view name);

}  // namespace cw::cwlog
