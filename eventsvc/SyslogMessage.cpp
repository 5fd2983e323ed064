#include "eventsvc/SyslogMessage.h"

#include <cstdint>
#include <cstring>

namespace eventsvc {

namespace {

static_assert(CSyslogMessage::kMaxDatagram > 2048, "room for the text after the head");

const char kStructuredDataId[] = "orvane@32473";

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Bounded appends; the head's capacity is sized so that nothing is ever cut.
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
  void Append(char c) { Append(&c, 1); }

  void AppendUnsigned(uint64_t value, int minDigits) {
    char digits[20];
    char* p = digits + sizeof digits;
    do {
      *--p = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || digits + sizeof digits - p < minDigits);
    Append(p, static_cast<size_t>(digits + sizeof digits - p));
  }

  void AppendSigned(int value) {
    if (value < 0) Append('-');
    AppendUnsigned(value < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(value))
                             : static_cast<uint64_t>(value),
                   1);
  }

  // A PARAM-VALUE: '"', '\' and ']' must be escaped with a backslash.
  void AppendParamValue(const char* value) {
    const size_t length =
        CSyslogMessage::Utf8Prefix(value, std::strlen(value), CSyslogMessage::kMaxParamValue);
    for (size_t i = 0; i < length; ++i) {
      const char c = value[i];
      if (c == '"' || c == '\\' || c == ']') Append('\\');
      Append(c);
    }
  }

  void AppendParam(const char* name, const char* value) {
    Append(' ');
    Append(name);
    Append("=\"", 2);
    AppendParamValue(value);
    Append('"');
  }

  // RFC 3339 in UTC with microseconds: 2024-03-02T14:03:07.123456Z.
  void AppendTimestamp(const FILETIME& time) {
    constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ULL;
    const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const uint64_t micros = ticks > kUnixEpochInFileTime ? (ticks - kUnixEpochInFileTime) / 10 : 0;
    const uint64_t seconds = micros / 1000000;
    const uint64_t secondOfDay = seconds % 86400;
    int year, month, day;
    CivilFromDays(static_cast<int64_t>(seconds / 86400), year, month, day);
    AppendUnsigned(static_cast<uint64_t>(year), 4);
    Append('-');
    AppendUnsigned(static_cast<uint64_t>(month), 2);
    Append('-');
    AppendUnsigned(static_cast<uint64_t>(day), 2);
    Append('T');
    AppendUnsigned(secondOfDay / 3600, 2);
    Append(':');
    AppendUnsigned(secondOfDay / 60 % 60, 2);
    Append(':');
    AppendUnsigned(secondOfDay % 60, 2);
    Append('.');
    AppendUnsigned(micros % 1000000, 6);
    Append('Z');
  }

  size_t Length() const { return m_length; }

 private:
  // Days since 1970-01-01 to a proleptic Gregorian date, without the C library's time-zone
  // lock (gmtime_r takes it too).
  static void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  }

  char* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
};

}  // namespace

CSyslogMessage::CSyslogMessage(const EventFields& event, const char* hostName, DWORD processId,
                               const FILETIME& time) {
  CHeadBuilder head(m_head, kHeadCapacity);
  head.Append('<');
  head.AppendUnsigned(static_cast<uint64_t>(kFacilityUser * 8 + SyslogSeverity(event.severity)), 1);
  head.Append(">1 ", 3);
  head.AppendTimestamp(time);
  head.Append(' ');
  hostName = OrEmpty(hostName);
  head.Append(hostName[0] != '\0' ? hostName : "-");
  head.Append(' ');
  char appName[kMaxAppName + 1];
  SanitizeName(OrEmpty(event.application), kMaxAppName, appName);
  head.Append(appName[0] != '\0' ? appName : "-");
  head.Append(' ');
  head.AppendUnsigned(processId, 1);
  head.Append(" - [", 4);
  head.Append(kStructuredDataId);
  head.AppendParam("module", OrEmpty(event.module));
  head.Append(" severity=\"");
  head.AppendSigned(event.severity);
  head.Append('"');
  head.AppendParam("header", OrEmpty(event.header));
  head.Append(']');

  const char* text = OrEmpty(event.text);
  const size_t textLength = std::strlen(text);
  if (textLength > 0) {
    head.Append(' ');
    m_text = text;
    m_textLength = Utf8Prefix(text, textLength, kMaxDatagram - head.Length());
  }
  m_headLength = head.Length();
}

int CSyslogMessage::SyslogSeverity(int severity) {
  switch (severity) {
    case 0: return 6;  // informational
    case 1: return 4;  // warning
    case 2: return 3;  // error
    default: return 2; // critical: 3, and anything a caller should not have sent
  }
}

void CSyslogMessage::SanitizeName(const char* name, size_t maxLength, char* out) {
  size_t i = 0;
  for (; i < maxLength && name[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    out[i] = c >= 33 && c <= 126 ? static_cast<char>(c) : '_';
  }
  out[i] = '\0';
}

size_t CSyslogMessage::Utf8Prefix(const char* text, size_t length, size_t maxLength) {
  if (length <= maxLength) return length;
  size_t cut = maxLength;
  // Back off continuation bytes (10xxxxxx) so the cut falls before a character, not inside.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace eventsvc
