// One event in journald's native protocol, as sd_journal_sendv sends it: fields of
// "NAME=value\n", and MESSAGE in the binary form ("MESSAGE\n", its length as 64 bits
// little-endian, the value, "\n") so that a text of several lines stays one entry:
//   PRIORITY, SYSLOG_FACILITY, SYSLOG_IDENTIFIER (the application), TID, ORVANE_MODULE,
//   ORVANE_LEVEL and ORVANE_LEVEL_NAME (when the header names a level), ORVANE_HEADER,
//   CODE_FILE, CODE_LINE, CODE_FUNC (where known), MESSAGE (the text).
// Empty names give no field. Names are cut to 255 bytes before escaping; the text is not cut.
#pragma once

#include <cstddef>

#include "eventsvc/EventFields.h"
#include "eventsvc/PieceList.h"
#include "eventsvc/Utf8Text.h"

namespace eventsvc {

class CSealedMemoryFile;

class CJournalMessage {
 public:
  static constexpr size_t kMaxName = 255;
  // journald refuses an entry above 768 MiB of data.
  static constexpr size_t kMaxEntry = size_t{768} << 20;

  // Null strings are taken as "".
  explicit CJournalMessage(const EventFields& event);
  CJournalMessage(const CJournalMessage&) = delete;
  CJournalMessage& operator=(const CJournalMessage&) = delete;

  // The whole entry, when Complete(): a text with many bytes to escape needs more pieces
  // than one list holds, and only a file can take it (WriteTo).
  const CPieceList& Pieces() const { return m_pieces; }
  bool Complete() const { return m_text.Done(); }
  // Bytes of the whole entry.
  size_t Size() const { return m_size; }

  // Writes the whole entry to file; once only (the pieces are reused for the rest of the text).
  bool WriteTo(CSealedMemoryFile& file);

 private:
  // Five names of 255 bytes, each at most 4 bytes once escaped, dominate.
  static constexpr size_t kHeadCapacity = 5632;

  void AddTextPieces();

  char m_head[kHeadCapacity];
  CPieceList m_pieces;
  CUtf8Text m_text;
  size_t m_size = 0;
};

}  // namespace eventsvc
