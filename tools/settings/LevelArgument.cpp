#include "LevelArgument.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

#include "sinks/LogLevel.h"

namespace {

struct NamedLevel {
  const char* name;
  int level;
};

const NamedLevel kNamedLevels[] = {
    {"Emergency", 5}, {"Alert", 10}, {"Critical", 15}, {"Error", 20},   {"Warning", 25},
    {"Notice", 30},   {"Info", 35},  {"Debug_1", 40},  {"Debug_2", 41}, {"Debug_3", 42},
};

// Digits only, no sign, no spaces, within 1..45.
int ParseLevelNumber(const char* text) {
  if (*text < '0' || *text > '9') return 0;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < kMinLevel || value > kMaxLevel) return 0;
  return static_cast<int>(value);
}

}  // namespace

int ParseLevelArgument(const char* text) {
  if (text == nullptr) return 0;
  if (*text == '#') ++text;
  if (const int number = ParseLevelNumber(text)) return number;
  for (const NamedLevel& named : kNamedLevels)
    if (strcasecmp(text, named.name) == 0) return named.level;
  // The unnamed levels are called "#Level_N"; that form is taken for any level.
  if (strncasecmp(text, "Level_", 6) == 0) return ParseLevelNumber(text + 6);
  return 0;
}

std::string LevelName(int level) {
  for (const NamedLevel& named : kNamedLevels)
    if (named.level == level) return std::string("#") + named.name;
  return "#Level_" + std::to_string(level);
}
