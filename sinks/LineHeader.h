// The part of a line's header that every output shares: "LEVEL     APP(MODULE)".
#pragma once

#include "sinks/LineBuilder.h"

void AppendLevelAndSource(CLineBuilder& builder, const char* levelName,
                          const char* applicationName, const char* moduleName);

// The same and, when thread ids are on, " (TID)": the debugger, file and event-service
// outputs (the console puts its thread id in front instead).
void AppendLevelSourceAndThread(CLineBuilder& builder, const char* levelName,
                                const char* applicationName, const char* moduleName);
