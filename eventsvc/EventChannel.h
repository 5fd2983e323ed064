// The connection to the system log that writers send through, with its counters.
#pragma once

#include <atomic>
#include <mutex>

#include <orvane/eventsvc.h>

#include "eventsvc/ComObject.h"
#include "eventsvc/SyslogMessage.h"
#include "eventsvc/SyslogSocket.h"

namespace eventsvc {

// Answered only by CEventChannel itself: how GetWriter recognises one of its own channels.
// {3B7E2F40-6C1A-4D8B-9F35-A2C4E6081D97}
inline constexpr IID IID_CEventChannelImplementation = {
    0x3B7E2F40, 0x6C1A, 0x4D8B, {0x9F, 0x35, 0xA2, 0xC4, 0xE6, 0x08, 0x1D, 0x97}};

class CEventChannel final : public CComObject<IEventChannel, IID_IEventChannel> {
 public:
  // One reference, the caller's; null when out of memory.
  static CEventChannel* Create();

  HRESULT STDMETHODCALLTYPE SetSocketPath(const char* path) override;
  HRESULT STDMETHODCALLTYPE GetCounts(ULONGLONG* sent, ULONGLONG* dropped) override;

  // Takes the configured socket path, used unless SetSocketPath chose one.
  void Configure(const char* configuredPath);
  // Sends one message: true if the socket took it; a drop is counted.
  bool Send(const CSyslogMessage& message);
  const char* HostName() const { return m_hostName; }

 private:
  CEventChannel();
  void* QueryOtherInterface(REFIID riid) override;

  CSyslogSocket m_socket;
  std::mutex m_configLock;
  bool m_pathChosen = false;
  bool m_configured = false;
  char m_configuredPath[CSyslogSocket::kMaxPath + 1] = {};
  char m_hostName[CSyslogMessage::kMaxHostName + 1];
  std::atomic<ULONGLONG> m_sent{0};
  std::atomic<ULONGLONG> m_dropped{0};
};

}  // namespace eventsvc
