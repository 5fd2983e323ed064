/*
 * Lays a console line out and passes it to the output buffer in one of three ways: built on the
 * stack and copied in, built in place in the queue, or written through in pieces. Every BeginLine
 * is paired with an EndLine, which takes the length really used, or 0 when nothing was queued.
 */
#include "sinks/ConsoleLogger.h"

#include <cstring>

#include <orvane/platform/kernel.h>

#include "sinks/ControlEscape.h"
#include "sinks/LineBuilder.h"
#include "sinks/LineHeader.h"
#include "sinks/LocalTimeCache.h"

namespace {
// "[" + date prefix + "Thread[ffffffff] " + level field + " " + "(" + ")] " + "\n"
constexpr size_t kFixedPartsBound = 64;

size_t EscapedLengthOf(const char* text) {
  return text != nullptr ? EscapedLength(text, std::strlen(text)) : 0;
}
}  // namespace

void CConsoleLogger::Write(const char* moduleName, int level, const char* text) {
  // The switches, the time and the names are taken once, before layOut, because a long line is
  // laid out twice and both passes must agree.
  const bool timestamp = g_timestamp.load(std::memory_order_relaxed);
  const bool threadId = g_threadId.load(std::memory_order_relaxed);
  LocalTimeFields now{};
  if (timestamp) now = ThreadLocalTimeCache().Now();
  const char* const levelName = LevelName(level);
  const char* const applicationName = m_applicationName.Text();
  if (text == nullptr) text = "";
  const auto layOut = [&](CLineBuilder& builder) {
    builder.Append('[');
    if (timestamp) builder.AppendDatePrefix(now);
    if (threadId) {
      builder.Append("Thread[", 7);
      builder.AppendHex(GetCurrentThreadId());
      builder.Append("] ", 2);
    }
    AppendLevelAndSource(builder, levelName, applicationName, moduleName);
    builder.Append("] ", 2);
    builder.AppendEscaped(text);
    builder.Append('\n');
  };

  // The common line is laid out before the lock and copied in.
  char line[1024];
  CLineBuilder builder(line, sizeof line);
  layOut(builder);
  bool writeThrough = false;
  // A builder filled to exactly 1024 may have cut the line, so only a shorter one counts as whole.
  if (builder.Length() < sizeof line) {
    if (char* out = m_buffer.BeginLine(builder.Length(), &writeThrough)) {
      std::memcpy(out, line, builder.Length());
      m_buffer.EndLine(builder.Length());
      return;
    }
    if (writeThrough) m_buffer.WriteThrough(line, builder.Length());
    m_buffer.EndLine(0);
    return;
  }
  // A long line (the console never cuts the text, nor the names) is laid out in place, or,
  // past a chunk, handed out in pieces.
  const size_t bound = kFixedPartsBound + std::strlen(levelName) +
                       EscapedLengthOf(applicationName) + EscapedLengthOf(moduleName) +
                       EscapedLengthOf(text);
  // The bound may be more than the line needs, for instance when the time is switched off; EndLine
  // gets the real length.
  if (char* out = m_buffer.BeginLine(bound, &writeThrough)) {
    CLineBuilder inPlace(out, bound);
    layOut(inPlace);
    m_buffer.EndLine(inPlace.Length());
    return;
  }
  if (writeThrough) {
    CLineBuilder pieces(
        line, sizeof line,
        [](void* buffer, const char* data, size_t length) {
          static_cast<COutputBuffer*>(buffer)->WriteThrough(data, length);
        },
        &m_buffer);
    layOut(pieces);
    // Hands out the last piece, which is still in the stack buffer.
    pieces.Flush();
  }
  m_buffer.EndLine(0);
}
