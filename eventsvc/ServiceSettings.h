// The service's settings, under HKEY_LOCAL_MACHINE\Software\Vantrel\Logging\EventService:
//   Format      REG_SZ "auto", "journal", "rfc3164" or "rfc5424", letter case ignored;
//               "auto" when missing, empty or anything else.
//   SocketPath  REG_SZ or REG_EXPAND_SZ (not expanded): the socket to send to; the
//               format's default when missing, empty or of another type.
#pragma once

#include <cstddef>

#include "eventsvc/DatagramSocket.h"
#include "eventsvc/EventFormat.h"

namespace eventsvc {

class CServiceSettings {
 public:
  // The settings as stored now.
  static CServiceSettings Read();

  CServiceSettings() = default;
  EventFormat Format() const { return m_format; }
  // "" for the format's default. A stored path too long for a socket reads as one byte
  // longer than a socket takes, so that it stays too long.
  const char* SocketPath() const { return m_socketPath; }

 private:
  EventFormat m_format = EventFormat::kAuto;
  char m_socketPath[CDatagramSocket::kMaxPath + 2] = {};
};

}  // namespace eventsvc
