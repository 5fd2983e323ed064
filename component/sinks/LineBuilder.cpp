/*
 * Lays the pieces of a log line into the caller's buffer. The formatting methods build their
 * digits in small stack arrays, and everything ends in Append, which copies while there is room
 * and otherwise turns to AppendPastCapacity. There the line is cut or handed on in bufferfuls,
 * depending on whether a spill function was given.
 */
#include "sinks/LineBuilder.h"

#include <cstring>

#include "sinks/ControlEscape.h"
#include "sinks/LocalTimeCache.h"

namespace {
// The remainder keeps both characters digits for any value from 0 up: 123 gives "23".
char* FormatTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}
}  // namespace

void CLineBuilder::AppendPastCapacity(const char* text, size_t length) {
  while (length > 0) {
    // With capacity 10, length 8 and five bytes to add, two fit; the other three are dropped, or
    // start the emptied buffer after a spill.
    if (m_length == m_capacity) {
      if (m_spill == nullptr) return;
      Spill();
    }
    const size_t room = m_capacity - m_length;
    const size_t piece = length < room ? length : room;
    std::memcpy(m_buffer + m_length, text, piece);
    m_length += piece;
    text += piece;
    length -= piece;
  }
}

void CLineBuilder::AppendEscaped(const char* text, size_t length) {
  for (;;) {
    // Plain runs are copied whole; consumed tells how many input bytes the escape stands for, so
    // the scan resumes after them.
    const size_t plain = FindByteToEscape(text, length);
    Append(text, plain);
    if (plain == length) return;
    char escape[kMaxEscape];
    size_t consumed = 0;
    Append(escape, WriteEscape(text + plain, length - plain, escape, &consumed));
    text += plain + consumed;
    length -= plain + consumed;
  }
}

void CLineBuilder::AppendPadded(const char* text, size_t width) {
  // Null counts as empty text and still gets the full width in spaces.
  const size_t length = text == nullptr ? 0 : std::strlen(text);
  if (length > 0) Append(text, length);
  static const char kSpaces[] = "                                ";
  for (size_t fill = length < width ? width - length : 0; fill > 0;) {
    const size_t piece = fill < sizeof kSpaces - 1 ? fill : sizeof kSpaces - 1;
    Append(kSpaces, piece);
    fill -= piece;
  }
}

void CLineBuilder::AppendPaddedTo(size_t width) {
  if (m_length < width) AppendPadded("", width - m_length);
}

void CLineBuilder::AppendHex(uint32_t value) {
  char digits[8];
  char* p = digits + sizeof digits;
  // Digits are written backwards from the low end, so there are no leading zeros, and zero still
  // gives "0".
  do {
    *--p = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  Append(p, static_cast<size_t>(digits + sizeof digits - p));
}

void CLineBuilder::AppendDecimal(int32_t value) {
  // Ten digits and a sign: the length of -2147483648.
  char digits[11];
  char* p = digits + sizeof digits;
  // Through the unsigned magnitude, so INT32_MIN does not overflow.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  Append(p, static_cast<size_t>(digits + sizeof digits - p));
}

void CLineBuilder::AppendDatePrefix(const LocalTimeFields& time) {
  char text[21];
  char* p = FormatTwoDigits(text, time.day);
  *p++ = '/';
  p = FormatTwoDigits(p, time.month);
  *p++ = '/';
  if (time.year >= 0 && time.year <= 9999) {
    p = FormatTwoDigits(p, time.year / 100);
    p = FormatTwoDigits(p, time.year % 100);
    Append(text, static_cast<size_t>(p - text));
  } else {
    // "%04d" grows past four digits; never before the year 10000, but stay exact.
    Append(text, static_cast<size_t>(p - text));
    AppendDecimal(time.year);
  }
  // The date part is already appended, so its array is free for the time.
  p = text;
  *p++ = ' ';
  p = FormatTwoDigits(p, time.hour);
  *p++ = ':';
  p = FormatTwoDigits(p, time.minute);
  *p++ = ':';
  p = FormatTwoDigits(p, time.second);
  *p++ = ':';
  *p++ = ' ';
  Append(text, static_cast<size_t>(p - text));
}

void CLineBuilder::AppendTimeOfDay(const LocalTimeFields& time) {
  char text[12];
  char* p = FormatTwoDigits(text, time.hour);
  *p++ = ':';
  p = FormatTwoDigits(p, time.minute);
  *p++ = ':';
  p = FormatTwoDigits(p, time.second);
  *p++ = '.';
  // Truncated, not rounded: 45678 microseconds give 45, printed as "045".
  const int millisecond = static_cast<int>(time.microsecond / 1000);
  *p++ = static_cast<char>('0' + millisecond / 100 % 10);
  p = FormatTwoDigits(p, millisecond % 100);
  Append(text, static_cast<size_t>(p - text));
}

void CLineBuilder::Flush() {
  if (m_spill != nullptr) Spill();
}

void CLineBuilder::Spill() {
  // The buffer is refilled from its start afterwards, so m_spill has to be done with the bytes
  // when it returns.
  if (m_length > 0) m_spill(m_spillContext, m_buffer, m_length);
  m_length = 0;
}
