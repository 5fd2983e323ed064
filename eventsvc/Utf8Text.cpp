#include "eventsvc/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace eventsvc {

namespace {

struct CEscapeTable {
  char text[256][CUtf8Text::kEscapeLength];
  constexpr CEscapeTable() : text() {
    const char hex[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
      text[byte][0] = '\\';
      text[byte][1] = 'x';
      text[byte][2] = hex[byte >> 4];
      text[byte][3] = hex[byte & 15];
    }
  }
};

constexpr CEscapeTable kEscapes;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Eight bytes that are all printable ASCII (0x20..0x7E): the common case, taken a word at
// a time. A false "no" only sends the word through the exact test.
bool AllPrintableAscii(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  const uint64_t belowSpace = (word - kOnes * 0x20) & ~word & kHigh;
  const uint64_t deleteOrHigh = (word | (word + kOnes)) & kHigh;
  return (belowSpace | deleteOrHigh) == 0;
}

}  // namespace

CUtf8Text::CUtf8Text(const char* text, size_t length, bool keepNewline)
    : m_text(text), m_length(length), m_keepNewline(keepNewline), m_nextEscape(NextEscape(0)) {}

size_t CUtf8Text::PlainLength(const char* text, size_t remaining, bool keepNewline) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    const bool control = lead < 0x20 || lead == 0x7F;
    return !control || lead == '\t' || (lead == '\n' && keepNewline) ? 1 : 0;
  }
  // RFC 3629: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080..U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (remaining < length || p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
  }
  return length;
}

const char* CUtf8Text::Escape(unsigned char byte) { return kEscapes.text[byte]; }

size_t CUtf8Text::NextEscape(size_t from) const {
  size_t i = from;
  while (i < m_length) {
    if (m_length - i >= 8 && AllPrintableAscii(m_text + i)) {
      i += 8;
      continue;
    }
    const size_t plain = PlainLength(m_text + i, m_length - i, m_keepNewline);
    if (plain == 0) return i;
    i += plain;
  }
  return m_length;
}

size_t CUtf8Text::EscapedLength() const {
  size_t escaped = m_nextEscape;
  for (size_t i = m_nextEscape; i < m_length;) {
    const size_t plain = PlainLength(m_text + i, m_length - i, m_keepNewline);
    escaped += plain != 0 ? plain : kEscapeLength;
    i += plain != 0 ? plain : 1;
  }
  return escaped;
}

size_t CUtf8Text::AddPieces(CPieceList& list, size_t maxPieces, size_t maxBytes) {
  size_t added = 0;
  for (size_t pieces = 0; m_position < m_length && pieces < maxPieces; ++pieces) {
    if (m_position == m_nextEscape) {
      if (maxBytes - added < kEscapeLength ||
          !list.Add(Escape(static_cast<unsigned char>(m_text[m_position])), kEscapeLength))
        break;
      added += kEscapeLength;
      m_nextEscape = NextEscape(++m_position);
      continue;
    }
    size_t run = m_nextEscape - m_position;
    const bool cut = run > maxBytes - added;
    if (cut) {
      run = maxBytes - added;
      // The run is valid UTF-8: backing off continuation bytes lands on a character.
      while (run > 0 && IsContinuation(static_cast<unsigned char>(m_text[m_position + run]))) --run;
    }
    if (run == 0 || !list.Add(m_text + m_position, run)) break;
    added += run;
    m_position += run;
    if (cut) break;
  }
  return added;
}

}  // namespace eventsvc
