// One event as an RFC 5424 message: the head (everything up to the message text) is
// formatted into the object itself, the text is sent from the caller's memory as it is.
#pragma once

#include <cstddef>

#include <orvane/platform/types.h>

namespace eventsvc {

struct EventFields {
  int severity;  // the event service's 0..3
  const char* application;
  const char* module;
  const char* text;
  const char* header;
};

class CSyslogMessage {
 public:
  static constexpr size_t kMaxDatagram = 65536;
  static constexpr size_t kMaxAppName = 48;
  static constexpr size_t kMaxHostName = 255;
  static constexpr size_t kMaxParamValue = 255;  // bytes of a parameter before escaping
  static constexpr int kFacilityUser = 1;

  // Null strings are taken as "". hostName must already be printable US-ASCII (see
  // SanitizeName); an empty one is sent as "-".
  CSyslogMessage(const EventFields& event, const char* hostName, DWORD processId,
                 const FILETIME& time);
  CSyslogMessage(const CSyslogMessage&) = delete;
  CSyslogMessage& operator=(const CSyslogMessage&) = delete;

  const char* Head() const { return m_head; }
  size_t HeadLength() const { return m_headLength; }
  const char* Text() const { return m_text; }
  size_t TextLength() const { return m_textLength; }

  // The syslog severity of an event severity: 0 -> 6, 1 -> 4, 2 -> 3, anything else -> 2.
  static int SyslogSeverity(int severity);
  // Copies name into out (size > maxLength) with each byte outside 33..126 replaced by '_',
  // cut to maxLength bytes.
  static void SanitizeName(const char* name, size_t maxLength, char* out);
  // The longest prefix of text, at most maxLength bytes, that ends on a UTF-8 boundary.
  static size_t Utf8Prefix(const char* text, size_t length, size_t maxLength);

 private:
  static constexpr size_t kHeadCapacity = 1536;

  char m_head[kHeadCapacity];
  size_t m_headLength = 0;
  const char* m_text = "";
  size_t m_textLength = 0;
};

}  // namespace eventsvc
