/*
 * Shared state and defaults behind the loggers: decoration switches, level names, and a
 * source-located line that drops its place and goes through the output's own Write.
 */
#include "sinks/Logger.h"

std::atomic<bool> g_timestamp{false};
std::atomic<bool> g_threadId{false};

// Position is the level, so entry 30 is "#Notice"; a list cut short would still compile, leaving
// null names at its end.
const char* const g_levelNames[kLevelCount] = {
    "#None",     "#Level_1",  "#Level_2",  "#Level_3",  "#Level_4",  "#Emergency", "#Level_6",
    "#Level_7",  "#Level_8",  "#Level_9",  "#Alert",    "#Level_11", "#Level_12",  "#Level_13",
    "#Level_14", "#Critical", "#Level_16", "#Level_17", "#Level_18", "#Level_19",  "#Error",
    "#Level_21", "#Level_22", "#Level_23", "#Level_24", "#Warning",  "#Level_26",  "#Level_27",
    "#Level_28", "#Level_29", "#Notice",   "#Level_31", "#Level_32", "#Level_33",  "#Level_34",
    "#Info",     "#Level_36", "#Level_37", "#Level_38", "#Level_39", "#Debug_1",   "#Debug_2",
    "#Debug_3",  "#Level_43", "#Level_44", "#Level_45",
};

// The range check keeps levels such as -1 or 46 from indexing outside the table.
const char* CLogger::LevelName(int level) {
  if (!IsLogLevel(level)) return g_levelNames[0];
  return g_levelNames[level];
}

void CLogger::WriteAt(const char* moduleName, int level, const char* text,
                      const SourceLocation& /*where*/) {
  Write(moduleName, level, text);
}
