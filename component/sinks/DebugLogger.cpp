/*
 * Builds each debugger line on the stack, cut to its limit, before the buffer is asked for room,
 * so that only a copy happens between BeginLine and EndLine.
 */
#include "sinks/DebugLogger.h"

#include <cstring>

#include <orvane/platform/kernel.h>

#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"
#include "sinks/LocalTimeCache.h"

void CDebugLogger::Write(const char* moduleName, int level, const char* text) {
  // One byte more than the builder may fill, so that the NUL below fits behind a line of 255
  // characters.
  char line[kMaxLine + 1];
  CLineBuilder builder(line, kMaxLine);
  builder.Append('[');
  if (g_timestamp.load(std::memory_order_relaxed)) {
    builder.AppendDatePrefix(ThreadLocalTimeCache().Now());
  }
  AppendLevelSourceAndThread(builder, LevelName(level), m_applicationName.Text(), moduleName);
  builder.Append("] ", 2);
  builder.AppendEscaped(text);
  builder.Append('\n');
  bool writeThrough = false;
  if (char* out = m_buffer.BeginLine(builder.Length(), &writeThrough)) {
    std::memcpy(out, line, builder.Length());
    m_buffer.EndLine(builder.Length());
    return;
  }
  // No memory for the queue: the one call that the debugger output takes, as before there
  // were buffers.
  if (writeThrough) {
    line[builder.Length()] = '\0';
    OutputDebugStringA(line);
  }
  m_buffer.EndLine(0);
}
