// A caller's text made fit for the system log without copying it: valid UTF-8 goes out as
// it is, in pieces that point into the caller's memory; every byte that is not part of a
// valid UTF-8 character, and every control character but tab (and newline, where kept),
// goes out as the four characters \xNN (lower-case hex) from a table of its own. journald
// files a field with such bytes as binary data ("[blob data]" in journalctl), and
// syslog's structured data must be UTF-8.
#pragma once

#include <cstddef>

#include "eventsvc/PieceList.h"

namespace eventsvc {

class CUtf8Text {
 public:
  static constexpr size_t kEscapeLength = 4;

  // Newlines are kept in a text (one event may hold several lines) and escaped in names.
  CUtf8Text(const char* text, size_t length, bool keepNewline);

  // Adds the next pieces to list, at most maxPieces of them and maxBytes in all, and
  // returns the bytes added. Each cut falls between two characters.
  size_t AddPieces(CPieceList& list, size_t maxPieces, size_t maxBytes);
  // Whether every byte of the text has been added.
  bool Done() const { return m_position == m_length; }
  // The bytes the whole text takes once escaped.
  size_t EscapedLength() const;

  // Bytes of the character at p that go out as they are; 0 when its first byte is escaped.
  static size_t PlainLength(const char* p, size_t remaining, bool keepNewline);
  // "\xNN" for byte, kEscapeLength characters, not terminated.
  static const char* Escape(unsigned char byte);

 private:
  size_t NextEscape(size_t from) const;

  const char* m_text;
  size_t m_length;
  bool m_keepNewline;
  size_t m_position = 0;
  size_t m_nextEscape;  // the first byte at or after m_position that is escaped
};

}  // namespace eventsvc
