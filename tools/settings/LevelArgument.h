// A level as a user types it: a number from 1 to 45, or a level name with or without its
// '#' ("Error", "#error", "Debug_3", "Level_7"), in any letter case.
#pragma once

#include <string>

// The level, or 0 when the text names none.
int ParseLevelArgument(const char* text);
// The name lines carry for a level from 1 to 45: "#Error", "#Level_7".
std::string LevelName(int level);
