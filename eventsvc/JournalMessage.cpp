#include "eventsvc/JournalMessage.h"

#include <cstdint>
#include <cstring>

#include "eventsvc/HeadBuilder.h"
#include "eventsvc/HeaderLevel.h"
#include "eventsvc/SealedMemoryFile.h"

namespace eventsvc {

namespace {

const char kEnd[] = "\n";

void AppendField(CHeadBuilder& head, const char* name, const char* value) {
  if (value[0] == '\0') return;
  head.Append(name);
  head.Append('=');
  // Newlines are escaped in names, so the plain form always holds the value.
  head.AppendEscaped(value, CJournalMessage::kMaxName, false);
  head.Append('\n');
}

}  // namespace

CJournalMessage::CJournalMessage(const EventFields& event)
    : m_text(OrEmpty(event.text), std::strlen(OrEmpty(event.text)), true) {
  CHeadBuilder head(m_head, kHeadCapacity);
  head.Append("PRIORITY=");
  head.AppendUnsigned(static_cast<uint64_t>(SyslogSeverity(event.severity)));
  head.Append("\nSYSLOG_FACILITY=");
  head.AppendUnsigned(kFacilityUser);
  head.Append('\n');
  AppendField(head, "SYSLOG_IDENTIFIER", OrEmpty(event.application));
  AppendField(head, "ORVANE_MODULE", OrEmpty(event.module));
  const CHeaderLevel level(event.header);
  if (level.Number() > 0) {
    head.Append("ORVANE_LEVEL=");
    head.AppendUnsigned(static_cast<uint64_t>(level.Number()));
    head.Append('\n');
  }
  if (level.Known()) {
    head.Append("ORVANE_LEVEL_NAME=");
    head.Append(level.Name(), level.NameLength());
    head.Append('\n');
  }
  AppendField(head, "ORVANE_HEADER", OrEmpty(event.header));
  const size_t textLength = m_text.EscapedLength();
  head.Append("MESSAGE\n");
  head.AppendLittleEndian64(textLength);
  m_size = head.Length() + textLength + 1;
  m_pieces.Add(m_head, head.Length());
  AddTextPieces();
}

void CJournalMessage::AddTextPieces() {
  m_text.AddPieces(m_pieces, m_pieces.Room() - 1, SIZE_MAX);
  if (m_text.Done()) m_pieces.Add(kEnd, 1);
}

bool CJournalMessage::WriteTo(CSealedMemoryFile& file) {
  if (!file.Write(m_pieces)) return false;
  while (!m_text.Done()) {
    m_pieces.Clear();
    AddTextPieces();
    if (!file.Write(m_pieces)) return false;
  }
  return true;
}

}  // namespace eventsvc
