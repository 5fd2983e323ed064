// The connection to the system log that writers send through, with its counters: each
// event is built in the form of the socket connected now.
#pragma once

#include <atomic>
#include <mutex>

#include <orvane/eventsvc.h>

#include "eventsvc/ComObject.h"
#include "eventsvc/EventFields.h"
#include "eventsvc/EventTransport.h"
#include "eventsvc/ServiceSettings.h"

namespace eventsvc {

class CJournalMessage;

// Answered only by CEventChannel itself: how GetWriter recognises one of its own channels.
// {3B7E2F40-6C1A-4D8B-9F35-A2C4E6081D97}
inline constexpr IID IID_CEventChannelImplementation = {
    0x3B7E2F40, 0x6C1A, 0x4D8B, {0x9F, 0x35, 0xA2, 0xC4, 0xE6, 0x08, 0x1D, 0x97}};

class CEventChannel final : public CComObject<IEventChannel, IID_IEventChannel> {
 public:
  static constexpr size_t kMaxHostName = 255;

  // One reference, the caller's; null when out of memory.
  static CEventChannel* Create();

  HRESULT STDMETHODCALLTYPE SetSocketPath(const char* path) override;
  HRESULT STDMETHODCALLTYPE GetCounts(ULONGLONG* sent, ULONGLONG* dropped) override;

  // Takes the service's settings; a path chosen with SetSocketPath stays in force.
  void Configure(const CServiceSettings& settings);
  // Sends one event: true if the socket took it; a drop is counted. Lock-free and
  // allocation-free.
  bool Send(const EventFields& event, const FILETIME& time);

 private:
  CEventChannel();
  void* QueryOtherInterface(REFIID riid) override;
  void ApplyRouteLocked();
  SendResult SendJournal(const CEventTransport::Connection& connection, const EventFields& event);
  SendResult SendSealed(const CEventTransport::Connection& connection, CJournalMessage& message);

  CEventTransport m_transport;
  std::mutex m_configLock;
  bool m_configured = false;
  CServiceSettings m_settings;
  char m_chosenPath[CDatagramSocket::kMaxPath + 1] = {};
  char m_hostName[kMaxHostName + 1];
  std::atomic<int32_t> m_utcOffsetSeconds{0};
  std::atomic<ULONGLONG> m_sent{0};
  std::atomic<ULONGLONG> m_dropped{0};
};

}  // namespace eventsvc
