#include "eventsvc/EventRoute.h"

#include <cstring>

namespace eventsvc {

CEventRoute::CEventRoute(EventFormat format, const char* path) {
  if (path[0] != '\0') {
    if (std::strlen(path) > CDatagramSocket::kMaxPath) return;
    Add(path, format == EventFormat::kAuto ? EventFormat::kRfc3164 : format);
    return;
  }
  switch (format) {
    case EventFormat::kAuto:
      Add(kJournalSocket, EventFormat::kJournal);
      Add(kSyslogSocket, EventFormat::kRfc3164);
      break;
    case EventFormat::kJournal: Add(kJournalSocket, format); break;
    case EventFormat::kRfc3164:
    case EventFormat::kRfc5424: Add(kSyslogSocket, format); break;
  }
}

void CEventRoute::Add(const char* path, EventFormat format) {
  if (m_count == kMaxCandidates || std::strlen(path) > CDatagramSocket::kMaxPath) return;
  std::strcpy(m_paths[m_count], path);
  m_formats[m_count] = format;
  ++m_count;
}

}  // namespace eventsvc
