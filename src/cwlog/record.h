// One log record as the formatter sees it: level, message, time and fields.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cwlog/level.h"
#include "platform/clock.h"

namespace cw::cwlog {

// A field holds a text or a list of texts (command arguments).
using FieldValue = std::variant<std::string, std::vector<std::string>>;
using Fields = std::map<std::string, FieldValue, std::less<>>;

struct Record {
  Level level = Level::Info;
  std::string_view message;
  platform::TimePoint time;
  const Fields* fields = nullptr;  // never null while formatting
};

}  // namespace cw::cwlog
