// A level as a user types it: a number from 1 to 45, or a level name with or without its
// '#' ("Error", "#error", "Debug_3", "Level_7"), in any letter case.
#pragma once

// The level, or 0 when the text names none.
int ParseLevelArgument(const char* text);
