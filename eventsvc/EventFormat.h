// How the service writes its events, the Format setting.
#pragma once

namespace eventsvc {

enum class EventFormat {
  kAuto,     // journald's native protocol where its socket is, else RFC 3164 on /dev/log
  kJournal,  // journald's native protocol: one datagram of fields
  kRfc3164,  // "<PRI>Mmm dd hh:mm:ss TAG[PID]: ...", the form syslog(3) sends
  kRfc5424,  // RFC 5424 with structured data
};

}  // namespace eventsvc
