#include "eventsvc/HeadBuilder.h"

#include <cstring>

#include "eventsvc/Utf8Text.h"

namespace eventsvc {

namespace {

bool IsC1Control(const char* text, size_t remaining) {
  return remaining >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
         static_cast<unsigned char>(text[1]) >= 0x80 && static_cast<unsigned char>(text[1]) <= 0x9F;
}

constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;

uint64_t MicrosecondsSinceUnixEpoch(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return ticks > kUnixEpochInFileTime ? (ticks - kUnixEpochInFileTime) / 10 : 0;
}

struct CivilDate {
  int year, month, day;
};

// Days since 1970-01-01 to a proleptic Gregorian date, without the C library's time-zone
// lock (gmtime_r takes it too).
CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

bool IsPlainAscii(char c, bool structuredData) {
  if (c < 0x20 || c > 0x7E) return false;
  return !structuredData || (c != '"' && c != '\\' && c != ']');
}

}  // namespace

void CHeadBuilder::AppendUnsigned(uint64_t value, int minDigits) {
  // Written in place, back to front: a time stamp alone is seven numbers.
  size_t digits = 1;
  for (uint64_t rest = value; rest >= 10; rest /= 10) ++digits;
  if (digits < static_cast<size_t>(minDigits)) digits = static_cast<size_t>(minDigits);
  if (digits > m_capacity - m_length) return;
  char* const start = m_buffer + m_length;
  for (char* p = start + digits; p > start; value /= 10) *--p = static_cast<char>('0' + value % 10);
  m_length += digits;
}

void CHeadBuilder::AppendLittleEndian64(uint64_t value) {
  char bytes[8];
  for (char& byte : bytes) {
    byte = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  Append(bytes, sizeof bytes);
}

void CHeadBuilder::AppendName(const char* name, size_t maxLength, const char* forbidden) {
  size_t i = 0;
  for (; i < maxLength && name[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool kept =
        c >= 33 && c <= 126 && (forbidden[0] == '\0' || std::strchr(forbidden, c) == nullptr);
    Append(kept ? static_cast<char>(c) : '_');
  }
  if (i == 0) Append('-');
}

void CHeadBuilder::AppendEscaped(const char* text, size_t maxInput, bool structuredData) {
  // A character that starts before the cut is seen whole, so that it is cut, not escaped.
  const size_t length = strnlen(text, maxInput + 3);
  const size_t end = length < maxInput ? length : maxInput;
  for (size_t i = 0; i < end;) {
    // Printable ASCII without a quoting need, the common case, goes in runs.
    size_t run = i;
    while (run < end && IsPlainAscii(text[run], structuredData)) ++run;
    if (run > i) {
      Append(text + i, run - i);
      i = run;
      continue;
    }
    const size_t plain = CUtf8Text::PlainLength(text + i, length - i, false);
    if (plain == 0) {
      // A C1 control (U+0080..U+009F) is a whole character that is escaped byte by byte:
      // across the cut, it is cut like any other, not half escaped.
      if (IsC1Control(text + i, length - i) && i + 2 > end) break;
      if (structuredData) Append('\\');
      Append(CUtf8Text::Escape(static_cast<unsigned char>(text[i])), CUtf8Text::kEscapeLength);
      ++i;
      continue;
    }
    if (i + plain > end) break;
    const char c = text[i];
    if (structuredData && (c == '"' || c == '\\' || c == ']')) Append('\\');
    Append(text + i, plain);
    i += plain;
  }
}

void CHeadBuilder::AppendClock(uint64_t secondOfDay) {
  AppendUnsigned(secondOfDay / 3600, 2);
  Append(':');
  AppendUnsigned(secondOfDay / 60 % 60, 2);
  Append(':');
  AppendUnsigned(secondOfDay % 60, 2);
}

void CHeadBuilder::AppendRfc3339(const FILETIME& time) {
  const uint64_t micros = MicrosecondsSinceUnixEpoch(time);
  const uint64_t seconds = micros / 1000000;
  const uint64_t secondOfDay = seconds % 86400;
  const CivilDate date = CivilFromDays(static_cast<int64_t>(seconds / 86400));
  AppendUnsigned(static_cast<uint64_t>(date.year), 4);
  Append('-');
  AppendUnsigned(static_cast<uint64_t>(date.month), 2);
  Append('-');
  AppendUnsigned(static_cast<uint64_t>(date.day), 2);
  Append('T');
  AppendClock(secondOfDay);
  Append('.');
  AppendUnsigned(micros % 1000000, 6);
  Append('Z');
}

void CHeadBuilder::AppendRfc3164(const FILETIME& time, int32_t utcOffsetSeconds) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int64_t seconds =
      static_cast<int64_t>(MicrosecondsSinceUnixEpoch(time) / 1000000) + utcOffsetSeconds;
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const uint64_t secondOfDay = static_cast<uint64_t>(seconds - days * 86400);
  const CivilDate date = CivilFromDays(days);
  Append(&kMonths[static_cast<size_t>(date.month - 1) * 3], 3);
  Append(date.day < 10 ? "  " : " ");
  AppendUnsigned(static_cast<uint64_t>(date.day));
  Append(' ');
  AppendClock(secondOfDay);
}

}  // namespace eventsvc
