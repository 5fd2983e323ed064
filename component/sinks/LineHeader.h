// The part of a line's header that every output shares: "LEVEL     APP(MODULE)".
#pragma once

#include "sinks/LineBuilder.h"

// The outputs that write lines escape the names as they escape texts; the event service
// takes them as given, since it escapes every field of its messages itself.
enum class HeaderNames { kEscaped, kAsGiven };

void AppendLevelAndSource(CLineBuilder& builder, const char* levelName, const char* applicationName,
                          const char* moduleName, HeaderNames names = HeaderNames::kEscaped);

// The same and, when thread ids are on, " (TID)": the debugger, file and event-service
// outputs (the console puts its thread id in front instead).
void AppendLevelSourceAndThread(CLineBuilder& builder, const char* levelName,
                                const char* applicationName, const char* moduleName,
                                HeaderNames names = HeaderNames::kEscaped);
