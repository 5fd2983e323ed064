/*
 * Composes the header in a fixed order, the form with the thread id extending the plain one.
 */
#include "sinks/LineHeader.h"

#include <orvane/platform/kernel.h>

#include "sinks/Logger.h"

void AppendLevelAndSource(CLineBuilder& builder, const char* levelName, const char* applicationName,
                          const char* moduleName, HeaderNames names) {
  // Names start in the eleventh column for levels of up to nine characters; a longer level pushes
  // them right.
  builder.AppendPadded(levelName, 9);
  builder.Append(' ');
  if (names == HeaderNames::kEscaped) {
    builder.AppendEscaped(applicationName);
    builder.Append('(');
    builder.AppendEscaped(moduleName);
  } else {
    builder.Append(applicationName);
    builder.Append('(');
    builder.Append(moduleName);
  }
  builder.Append(')');
}

void AppendLevelSourceAndThread(CLineBuilder& builder, const char* levelName,
                                const char* applicationName, const char* moduleName,
                                HeaderNames names) {
  AppendLevelAndSource(builder, levelName, applicationName, moduleName, names);
  // The flag only decides whether the id is added, so no ordering with other memory is needed.
  if (g_threadId.load(std::memory_order_relaxed)) {
    builder.Append(" (", 2);
    builder.AppendHex(GetCurrentThreadId());
    builder.Append(')');
  }
}
