// Helpers shared by the sink tests: the line flags, the local time and printf-built
// expected lines.
#pragma once

#include <string>

#include "sinks/LocalTimeCache.h"
#include "support/Files.h"
#include "support/OutputCapture.h"
#include "support/TempStore.h"
#include "support/TestApplicationName.h"

// Sets the two line flags for a scope and restores them after.
class CLineFlags {
 public:
  CLineFlags(bool timestamp, bool threadId);
  ~CLineFlags();

 private:
  bool m_savedTimestamp;
  bool m_savedThreadId;
};

// The local time now, as ACE_Date_Time gives it.
LocalTimeFields LocalNow();
// True when line equals make(&before) or make(&after): a line's time lies between two
// readings, which may straddle a second.
template <typename MakeLine>
bool MatchesAtEitherTime(const std::string& line, const LocalTimeFields& before,
                         const LocalTimeFields& after, MakeLine make) {
  return line == make(&before) || line == make(&after);
}

// The expected bytes, through the printf formats that define each line.
std::string DatePrefix(const LocalTimeFields& time);
std::string ConsoleLine(const LocalTimeFields* time, const unsigned* threadId,
                        const char* levelName, const char* application, const char* module,
                        const char* text);
std::string DebugLine(const LocalTimeFields* time, const unsigned* threadId, const char* levelName,
                      const char* application, const char* module, const char* text);
// A file line after its "<number>\t<time>\t".
std::string FileLineBody(const unsigned* threadId, const char* levelName, const char* application,
                         const char* module, const char* text);
