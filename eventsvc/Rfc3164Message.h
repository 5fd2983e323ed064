// One event in the form syslog(3) sends to /dev/log, which rsyslog's default input and
// journald both parse: "<PRI>Mmm dd hh:mm:ss TAG[PID]: HEADER TEXT", the application as
// the tag. The header carries what the form has no field for: level, module, thread.
#pragma once

#include <cstddef>

#include "eventsvc/EventFields.h"
#include "eventsvc/PieceList.h"

namespace eventsvc {

class CRfc3164Message {
 public:
  static constexpr size_t kMaxDatagram = 65536;
  static constexpr size_t kMaxTag = 48;
  static constexpr size_t kMaxHeader = 255;  // bytes before escaping

  // Null strings are taken as "".
  CRfc3164Message(const EventFields& event, const EventContext& context);
  CRfc3164Message(const CRfc3164Message&) = delete;
  CRfc3164Message& operator=(const CRfc3164Message&) = delete;

  const CPieceList& Pieces() const { return m_pieces; }

 private:
  static constexpr size_t kHeadCapacity = 1152;

  char m_head[kHeadCapacity];
  CPieceList m_pieces;
};

}  // namespace eventsvc
