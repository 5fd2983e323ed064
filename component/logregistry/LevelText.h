// A level as a person types it in the environment: a number from 0 to 45, a level's name
// with or without its '#' ("Error", "#debug_3", "Level_7"), one of syslog's names (emerg,
// alert, crit, err, warning, warn, notice, info, debug), or "off", in any letter case.
#pragma once

// The level (0 for "off" or "0"), or -1 when the text names none.
int ParseLevelText(const char* text, const char* end);
