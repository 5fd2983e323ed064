#include "sinks/ConsoleLogger.h"

#include <cstdio>

#include <orvane/platform/kernel.h>

#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"
#include "sinks/LocalTimeCache.h"

void CConsoleLogger::Write(const char* moduleName, int level, const char* text) {
  // Everything that can be read before taking the stream's lock is read here.
  const bool timestamp = g_timestamp.load(std::memory_order_relaxed);
  const bool threadId = g_threadId.load(std::memory_order_relaxed);
  LocalTimeFields now{};
  if (timestamp) now = ThreadLocalTimeCache().Now();
  const char* const levelName = LevelName(level);
  const char* const applicationName = m_applicationName.Text();

  FILE* const out = stdout;
  char buffer[1024];
  flockfile(out);
  CLineBuilder builder(buffer, sizeof buffer, out);
  builder.Append('[');
  if (timestamp) builder.AppendDatePrefix(now);
  if (threadId) {
    builder.Append("Thread[", 7);
    builder.AppendHex(GetCurrentThreadId());
    builder.Append("] ", 2);
  }
  AppendLevelAndSource(builder, levelName, applicationName, moduleName);
  builder.Append("] ", 2);
  builder.Append(text);
  builder.Append('\n');
  builder.Flush();
  funlockfile(out);
}
