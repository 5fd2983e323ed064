#include "eventsvc/HeaderLevel.h"

#include <cstring>

namespace eventsvc {

namespace {

struct NamedLevel {
  const char* name;
  int number;
};

// The event logger's level names; every other level N is "#Level_N".
const NamedLevel kNamedLevels[] = {
    {"#None", -1},    {"#Emergency", 5}, {"#Alert", 10},   {"#Critical", 15},
    {"#Error", 20},   {"#Warning", 25},  {"#Notice", 30},  {"#Info", 35},
    {"#Debug_1", 40}, {"#Debug_2", 41},  {"#Debug_3", 42},
};

bool IsNamed(int number) {
  for (const NamedLevel& level : kNamedLevels) {
    if (level.number == number) return true;
  }
  return false;
}

// "#Level_N" for an unnamed N in 1..45, written as the event logger writes it; else -1.
int NumberedLevel(const char* name, size_t length) {
  static const char kPrefix[] = "#Level_";
  const size_t prefixLength = sizeof kPrefix - 1;
  if (length <= prefixLength || length > prefixLength + 2) return -1;
  if (std::memcmp(name, kPrefix, prefixLength) != 0 || name[prefixLength] == '0') return -1;
  int number = 0;
  for (size_t i = prefixLength; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number >= 1 && number <= 45 && !IsNamed(number) ? number : -1;
}

}  // namespace

CHeaderLevel::CHeaderLevel(const char* header) {
  if (header == nullptr || header[0] != '[' || header[1] != '#') return;
  const char* name = header + 1;
  const size_t length = std::strcspn(name, " ]");
  if (name[length] == '\0') return;
  for (const NamedLevel& level : kNamedLevels) {
    if (std::strlen(level.name) == length && std::memcmp(level.name, name, length) == 0) {
      m_number = level.number;
      m_name = name;
      m_nameLength = length;
      return;
    }
  }
  const int number = NumberedLevel(name, length);
  if (number < 0) return;
  m_number = number;
  m_name = name;
  m_nameLength = length;
}

}  // namespace eventsvc
