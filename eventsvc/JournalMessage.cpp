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

void AppendNumberField(CHeadBuilder& head, const char* name, uint64_t value) {
  head.Append(name);
  head.Append('=');
  head.AppendUnsigned(value);
  head.Append('\n');
}

}  // namespace

CJournalMessage::CJournalMessage(const EventFields& event)
    : m_text(OrEmpty(event.text), std::strlen(OrEmpty(event.text)), true) {
  const CHeaderLevel level(event.header);
  CHeadBuilder head(m_head, kHeadCapacity);
  AppendNumberField(head, "PRIORITY",
                    static_cast<uint64_t>(SyslogSeverity(level.Number(), event.severity)));
  AppendNumberField(head, "SYSLOG_FACILITY", kFacilityUser);
  AppendField(head, "SYSLOG_IDENTIFIER", OrEmpty(event.application));
  if (event.threadId != 0) AppendNumberField(head, "TID", event.threadId);
  AppendField(head, "ORVANE_MODULE", OrEmpty(event.module));
  if (level.Number() > 0)
    AppendNumberField(head, "ORVANE_LEVEL", static_cast<uint64_t>(level.Number()));
  if (level.Known()) {
    head.Append("ORVANE_LEVEL_NAME=");
    head.Append(level.Name(), level.NameLength());
    head.Append('\n');
  }
  AppendField(head, "ORVANE_HEADER", OrEmpty(event.header));
  AppendField(head, "CODE_FILE", OrEmpty(event.codeFile));
  if (event.codeLine > 0)
    AppendNumberField(head, "CODE_LINE", static_cast<uint64_t>(event.codeLine));
  AppendField(head, "CODE_FUNC", OrEmpty(event.codeFunction));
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
