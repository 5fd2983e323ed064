#include "eventsvc/EventChannel.h"

#include <time.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "eventsvc/HeadBuilder.h"
#include "eventsvc/JournalMessage.h"
#include "eventsvc/Rfc3164Message.h"
#include "eventsvc/SealedMemoryFile.h"
#include "eventsvc/SyslogMessage.h"

namespace eventsvc {

namespace {

// Local time's offset now. Taken when the channel is configured, not per event:
// localtime_r takes the C library's lock, and the RFC 3164 time stamp it serves is
// replaced by the time of receipt in rsyslog's default input and in journald.
int32_t LocalUtcOffsetSeconds() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

CEventChannel* CEventChannel::Create() { return new (std::nothrow) CEventChannel(); }

CEventChannel::CEventChannel() {
  char hostName[kMaxHostName + 1];
  if (gethostname(hostName, sizeof hostName) != 0) hostName[0] = '\0';
  hostName[kMaxHostName] = '\0';
  CHeadBuilder sanitized(m_hostName, kMaxHostName);
  sanitized.AppendName(hostName, kMaxHostName);
  m_hostName[sanitized.Length()] = '\0';
}

void* CEventChannel::QueryOtherInterface(REFIID riid) {
  return IsEqualIID(riid, IID_CEventChannelImplementation) ? this : nullptr;
}

HRESULT CEventChannel::SetSocketPath(const char* path) {
  const size_t length = path != nullptr ? std::strlen(path) : 0;
  if (length > CDatagramSocket::kMaxPath) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_configLock);
  if (length > 0) std::memcpy(m_chosenPath, path, length);
  m_chosenPath[length] = '\0';
  ApplyRouteLocked();
  return S_OK;
}

HRESULT CEventChannel::GetCounts(ULONGLONG* sent, ULONGLONG* dropped) {
  if (sent == nullptr && dropped == nullptr) return E_POINTER;
  if (sent != nullptr) *sent = m_sent.load();
  if (dropped != nullptr) *dropped = m_dropped.load();
  return S_OK;
}

void CEventChannel::Configure(const CServiceSettings& settings) {
  std::lock_guard<std::mutex> lock(m_configLock);
  m_settings = settings;
  m_configured = true;
  m_utcOffsetSeconds.store(LocalUtcOffsetSeconds());
  ApplyRouteLocked();
}

void CEventChannel::ApplyRouteLocked() {
  // Before the settings are known, only a chosen path gives somewhere to send.
  if (!m_configured && m_chosenPath[0] == '\0') return;
  const char* path = m_chosenPath[0] != '\0' ? m_chosenPath : m_settings.SocketPath();
  m_transport.SetRoute(CEventRoute(m_settings.Format(), path));
}

bool CEventChannel::Send(const EventFields& event, const FILETIME& time) {
  SendResult result = SendResult::kLost;
  CEventTransport::Connection connection;
  if (m_transport.Acquire(&connection)) {
    const EventContext context = {m_hostName, GetCurrentProcessId(), time,
                                  m_utcOffsetSeconds.load(std::memory_order_relaxed)};
    switch (connection.format) {
      case EventFormat::kJournal: result = SendJournal(connection, event); break;
      case EventFormat::kRfc3164:
        result = m_transport.Send(connection, CRfc3164Message(event, context).Pieces());
        break;
      case EventFormat::kRfc5424:
      case EventFormat::kAuto:  // never connected as such
        result = m_transport.Send(connection, CSyslogMessage(event, context).Pieces());
        break;
    }
  }
  if (result == SendResult::kSent) {
    m_sent.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  g_droppedEvents.fetch_add(1, std::memory_order_relaxed);
  return false;
}

SendResult CEventChannel::SendJournal(const CEventTransport::Connection& connection,
                                      const EventFields& event) {
  CJournalMessage message(event);
  if (message.Size() > CJournalMessage::kMaxEntry) return SendResult::kTooLarge;
  if (message.Complete()) {
    const SendResult result = m_transport.Send(connection, message.Pieces());
    if (result != SendResult::kTooLarge) return result;
  }
  return SendSealed(connection, message);
}

SendResult CEventChannel::SendSealed(const CEventTransport::Connection& connection,
                                     CJournalMessage& message) {
  CSealedMemoryFile file;
  if (!message.WriteTo(file) || !file.Seal()) return SendResult::kFull;
  return m_transport.SendDescriptor(connection, file.Descriptor());
}

}  // namespace eventsvc
