// Bounded appends into a message's own buffer. Each message sizes its buffer for the
// longest head it can build, so the bound only guards against a mistake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <orvane/platform/types.h>

namespace eventsvc {

class CHeadBuilder {
 public:
  CHeadBuilder(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

  void Append(const char* text, size_t length) {
    const size_t room = m_capacity - m_length;
    if (length > room) length = room;
    std::memcpy(m_buffer + m_length, text, length);
    m_length += length;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  void Append(char c) {
    if (m_length < m_capacity) m_buffer[m_length++] = c;
  }
  void AppendUnsigned(uint64_t value, int minDigits = 1);
  // The eight bytes of value, least significant first: journald's length prefix.
  void AppendLittleEndian64(uint64_t value);

  // name with each byte outside printable US-ASCII (33..126), and each byte of forbidden,
  // replaced by '_', cut to maxLength bytes; "-" for an empty name.
  void AppendName(const char* name, size_t maxLength, const char* forbidden = "");
  // The first maxInput bytes of text (cut between characters) as valid UTF-8, with the
  // escapes of CUtf8Text and newlines escaped too. With structuredData, '"', '\' and ']'
  // (the escapes' own backslash included) take a backslash, as an RFC 5424 PARAM-VALUE
  // needs.
  void AppendEscaped(const char* text, size_t maxInput, bool structuredData);

  // RFC 3339 in UTC with microseconds: 2024-03-02T14:03:07.123456Z.
  void AppendRfc3339(const FILETIME& time);
  // RFC 3164's local "Mmm dd hh:mm:ss" (day padded with a space), utcOffsetSeconds east.
  void AppendRfc3164(const FILETIME& time, int32_t utcOffsetSeconds);

  size_t Length() const { return m_length; }

 private:
  // hh:mm:ss
  void AppendClock(uint64_t secondOfDay);

  char* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
};

}  // namespace eventsvc
