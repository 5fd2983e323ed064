#include "sinks/DebugLogger.h"

#include <orvane/platform/kernel.h>

#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"
#include "sinks/LocalTimeCache.h"

void CDebugLogger::Write(const char* moduleName, int level, const char* text) {
  char line[kMaxLine + 1];
  CLineBuilder builder(line, kMaxLine);
  builder.Append('[');
  if (g_timestamp.load(std::memory_order_relaxed)) {
    builder.AppendDatePrefix(ThreadLocalTimeCache().Now());
  }
  AppendLevelSourceAndThread(builder, LevelName(level), m_applicationName.Text(), moduleName);
  builder.Append("] ", 2);
  builder.Append(text);
  builder.Append('\n');
  line[builder.Length()] = '\0';
  OutputDebugStringA(line);
}
