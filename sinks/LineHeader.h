// The part of a line's header that the debugger, file and event-service outputs share:
// "LEVEL     APP(MODULE)" and, when thread ids are on, " (TID)".
#pragma once

#include "sinks/LineBuilder.h"

void AppendLevelAndSource(CLineBuilder& builder, const char* levelName,
                          const char* applicationName, const char* moduleName);
