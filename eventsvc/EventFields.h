// One event as WriteEvent receives it, and what the channel adds to it on the way out.
#pragma once

#include <cstdint>

#include <orvane/platform/types.h>

namespace eventsvc {

struct EventFields {
  int severity;  // the event service's 0..3
  const char* application;
  const char* module;
  const char* text;
  const char* header;
  DWORD threadId = 0;  // the thread that wrote the event; 0 for none
  // Where the event was logged in the program's source; null (0) where unknown.
  const char* codeFile = nullptr;
  int codeLine = 0;
  const char* codeFunction = nullptr;
};

struct EventContext {
  const char* hostName;  // printable US-ASCII, "-" for none (CHeadBuilder::AppendName)
  DWORD processId;
  FILETIME time;
  int32_t utcOffsetSeconds;  // of local time, east of UTC
};

// The syslog severity of an event severity: 0 -> informational (6), 1 -> warning (4),
// 2 -> error (3), anything else -> critical (2).
inline int SyslogSeverity(int severity) {
  switch (severity) {
    case 0: return 6;
    case 1: return 4;
    case 2: return 3;
    default: return 2;
  }
}

// The syslog severity of a level (1..45), as syslog names them: every fifth level is named,
// #Emergency (5) 0 to #Info (35) 6, and #Debug_1 (40) on 7; a level between two named ones
// takes the one below it (more severe), and 1 to 4, above #Emergency, take 0.
inline int LevelSyslogSeverity(int level) {
  const int severity = level / 5 - 1;
  return severity < 0 ? 0 : severity > 7 ? 7 : severity;
}

// An event's syslog severity: its level's when the header names a level (1..45), else its
// event severity's.
inline int SyslogSeverity(int level, int eventSeverity) {
  return level >= 1 && level <= 45 ? LevelSyslogSeverity(level) : SyslogSeverity(eventSeverity);
}

constexpr int kFacilityUser = 1;

inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace eventsvc
