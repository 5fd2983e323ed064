// One event as an RFC 5424 message: the head (everything up to the message text) is
// formatted into the object itself, the text is sent from the caller's memory, escaped
// where it is not valid UTF-8.
#pragma once

#include <cstddef>

#include "eventsvc/EventFields.h"
#include "eventsvc/PieceList.h"

namespace eventsvc {

class CSyslogMessage {
 public:
  static constexpr size_t kMaxDatagram = 65536;
  static constexpr size_t kMaxAppName = 48;
  static constexpr size_t kMaxParamValue = 255;  // bytes of a parameter before escaping

  // Null strings are taken as "".
  CSyslogMessage(const EventFields& event, const EventContext& context);
  CSyslogMessage(const CSyslogMessage&) = delete;
  CSyslogMessage& operator=(const CSyslogMessage&) = delete;

  const CPieceList& Pieces() const { return m_pieces; }

 private:
  // Up to the structured data's end: five parameters of 255 bytes, each at most 5 bytes
  // once escaped, dominate.
  static constexpr size_t kHeadCapacity = 7168;

  char m_head[kHeadCapacity];
  CPieceList m_pieces;
};

}  // namespace eventsvc
