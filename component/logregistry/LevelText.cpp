#include "logregistry/LevelText.h"

#include <cstring>

#include "sinks/LogLevel.h"
#include "sinks/Logger.h"

namespace {

struct NamedLevel {
  const char* name;
  int level;
};

// Syslog's names that are not ours already, each the named level of its severity (debug
// the least verbose of the three), as the tools take them.
const NamedLevel kOtherNames[] = {
    {"emerg", 5}, {"crit", 15}, {"err", 20}, {"warn", 25}, {"debug", 40}, {"off", 0},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* text, const char* end, const char* name) {
  const size_t length = std::strlen(name);
  if (static_cast<size_t>(end - text) != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (Lower(text[i]) != Lower(name[i])) return false;
  return true;
}

// Digits only, at most two, from 0 to 45.
int ParseNumber(const char* text, const char* end) {
  if (text == end || end - text > 2) return -1;
  int value = 0;
  for (const char* p = text; p != end; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
  }
  return value <= kMaxLevel ? value : -1;
}

}  // namespace

int ParseLevelText(const char* text, const char* end) {
  if (text != end && *text == '#') ++text;
  const int number = ParseNumber(text, end);
  if (number >= 0) return number;
  for (int level = kMinLevel; level <= kMaxLevel; ++level)
    if (SameName(text, end, g_levelNames[level] + 1)) return level;
  for (const NamedLevel& named : kOtherNames)
    if (SameName(text, end, named.name)) return named.level;
  // "Level_N" names any level, as the unnamed ones are called.
  static const char kLevelPrefix[] = "level_";
  const size_t prefix = sizeof kLevelPrefix - 1;
  if (static_cast<size_t>(end - text) > prefix && SameName(text, text + prefix, kLevelPrefix)) {
    const int level = ParseNumber(text + prefix, end);
    return level >= kMinLevel ? level : -1;
  }
  return -1;
}
