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

constexpr int kFacilityUser = 1;

inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace eventsvc
