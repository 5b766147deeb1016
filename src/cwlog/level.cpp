// Level names and the level table.
#include "cwlog/level.h"

#include "support/text.h"

#include <array>
#include <string>

#include "support/goformat.h"

namespace cw::cwlog {
namespace {

struct Names {
  std::string_view full, shortName, tiny;
};

// Rows follow the order of Level's enumerators, so a level's int value is its row index. Stderr
// and stdout share their short and tiny names, so only the full name tells them apart.
constexpr std::array<Names, 7> kNames{{{"stderr", "std", "s"},
                                       {"stdout", "std", "s"},
                                       {"error", "err", "e"},
                                       {"warn", "wrn", "w"},
                                       {"info", "inf", "i"},
                                       {"debug", "deb", "d"},
                                       {"trace", "trc", "t"}}};

// Guards every table lookup: a Level cast from an int outside 0..6 has no row.
bool inTable(Level level) { return static_cast<int>(level) >= 0 && static_cast<int>(level) < 7; }


}  // namespace

std::string_view LevelName(Level level, LevelForm form) {
  if (!inTable(level)) return {};
  const Names& n = kNames[static_cast<size_t>(level)];
  switch (form) {
    case LevelForm::Short: return n.shortName;
    case LevelForm::Tiny: return n.tiny;
    case LevelForm::Full: break;
  }
  return n.full;
}

// For example, Error (2) gives 4 and Trace (6) gives 8. A level outside the table gives 0, which
// log() always refuses.
int LevelNumber(Level level) { return inTable(level) ? static_cast<int>(level) + 2 : 0; }

// This is the inverse of LevelNumber, found by search: 4 gives l = 2, which is Error. Any number
// outside 2..8 falls back to Stderr.
Level LevelFromNumber(int number) {
  for (int l = 0; l < 7; ++l)
    if (l + 2 == number) return static_cast<Level>(l);
  return Level::Stderr;
}

// Only full names match, so "err" fails. The scan builds `all` as it goes, so on failure it holds
// all seven names joined by ", ".
ParsedLevel ParseLevel(std::string_view name) {
  std::string all;
  for (size_t l = 0; l < kNames.size(); ++l) {
    if (EqualFoldASCII(kNames[l].full, name)) return {static_cast<Level>(l), {}};
    if (l) all += ", ";
    all += kNames[l].full;
  }
  return {Level::Stderr, Errorf("invalid level %q, supported levels: %s", {name, all})};
}

}  // namespace cw::cwlog
