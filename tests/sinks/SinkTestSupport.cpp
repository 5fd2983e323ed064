#include "SinkTestSupport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <ace/Date_Time.h>
#include <ace/OS_NS_sys_time.h>

#include "sinks/LocalTimeCache.h"
#include "sinks/Logger.h"

namespace {
// The sink tests write their loggers' lines out themselves (Flush, or the writer's stop)
// before they read a capture: it need not wait for them.
struct NoWaitForQueuedLines {
  NoWaitForQueuedLines() {
    OutputCapture::SetFlushHook([] {});
  }
} g_noWait;
}  // namespace

CLineFlags::CLineFlags(bool timestamp, bool threadId)
    : m_savedTimestamp(g_timestamp.load()), m_savedThreadId(g_threadId.load()) {
  g_timestamp.store(timestamp);
  g_threadId.store(threadId);
}

CLineFlags::~CLineFlags() {
  g_timestamp.store(m_savedTimestamp);
  g_threadId.store(m_savedThreadId);
}

LocalTimeFields LocalNow() {
  const ACE_Date_Time now(ACE_OS::gettimeofday());
  return LocalTimeFields{static_cast<int>(now.year()),
                         static_cast<int>(now.month()),
                         static_cast<int>(now.day()),
                         static_cast<int>(now.hour()),
                         static_cast<int>(now.minute()),
                         static_cast<int>(now.second()),
                         now.microsec()};
}

namespace {
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

// snprintf into 256 bytes: the line keeps its first 255 characters.
std::string Cut255(const std::string& line) { return line.substr(0, 255); }
}  // namespace

std::string DatePrefix(const LocalTimeFields& t) {
  return Printf("%02d/%02d/%04d %02d:%02d:%02d: ", t.day, t.month, t.year, t.hour, t.minute,
                t.second);
}

std::string ConsoleLine(const LocalTimeFields* time, const unsigned* threadId,
                        const char* levelName, const char* application, const char* module,
                        const char* text) {
  std::string line = "[";
  if (time != nullptr) line += DatePrefix(*time);
  if (threadId != nullptr) line += Printf("Thread[%x] ", *threadId);
  line += Printf("%-9s %s(%s)] ", levelName, application, module);
  line += Printf("%s\n", text);
  return line;
}

std::string DebugLine(const LocalTimeFields* time, const unsigned* threadId, const char* levelName,
                      const char* application, const char* module, const char* text) {
  const std::string prefix = time != nullptr ? DatePrefix(*time) : "";
  if (threadId != nullptr) {
    return Cut255(Printf("[%s%-9s %s(%s) (%x)] %s\n", prefix.c_str(), levelName, application,
                         module, *threadId, text));
  }
  return Cut255(
      Printf("[%s%-9s %s(%s)] %s\n", prefix.c_str(), levelName, application, module, text));
}

std::string FileLineBody(const unsigned* threadId, const char* levelName, const char* application,
                         const char* module, const char* text) {
  const std::string header =
      threadId != nullptr
          ? Cut255(Printf("[%-9s %s(%s) (%x)] ", levelName, application, module, *threadId))
          : Cut255(Printf("[%-9s %s(%s)] ", levelName, application, module));
  return Printf("%-30s %s\n", header.c_str(), text);
}
