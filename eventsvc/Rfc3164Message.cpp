#include "eventsvc/Rfc3164Message.h"

#include <cstring>

#include "eventsvc/HeadBuilder.h"
#include "eventsvc/HeaderLevel.h"
#include "eventsvc/Utf8Text.h"

namespace eventsvc {

CRfc3164Message::CRfc3164Message(const EventFields& event, const EventContext& context) {
  CHeadBuilder head(m_head, kHeadCapacity);
  head.Append('<');
  const int severity = SyslogSeverity(CHeaderLevel(event.header).Number(), event.severity);
  head.AppendUnsigned(static_cast<uint64_t>(kFacilityUser) * 8 + static_cast<uint64_t>(severity));
  head.Append('>');
  head.AppendRfc3164(context.time, context.utcOffsetSeconds);
  head.Append(' ');
  // ':' ends a tag, '[' opens its process id, and rsyslog's $programname ends at '/'.
  head.AppendName(OrEmpty(event.application), kMaxTag, ":[]/");
  head.Append('[');
  head.AppendUnsigned(context.processId);
  head.Append("]:", 2);

  const char* header = OrEmpty(event.header);
  const char* text = OrEmpty(event.text);
  const size_t textLength = std::strlen(text);
  if (header[0] != '\0') {
    head.Append(' ');
    head.AppendEscaped(header, kMaxHeader, false);
  }
  if (textLength > 0) head.Append(' ');
  m_pieces.Add(m_head, head.Length());
  CUtf8Text escaped(text, textLength, true);
  escaped.AddPieces(m_pieces, m_pieces.Room(), kMaxDatagram - head.Length());
}

}  // namespace eventsvc
