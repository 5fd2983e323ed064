#include "eventsvc/EventChannel.h"

#include <cstring>
#include <new>

namespace eventsvc {

CEventChannel* CEventChannel::Create() { return new (std::nothrow) CEventChannel(); }

CEventChannel::CEventChannel() {
  char hostName[sizeof m_hostName];
  CSyslogSocket::LocalHostName(hostName, sizeof hostName);
  CSyslogMessage::SanitizeName(hostName, CSyslogMessage::kMaxHostName, m_hostName);
}

void* CEventChannel::QueryOtherInterface(REFIID riid) {
  return IsEqualIID(riid, IID_CEventChannelImplementation) ? this : nullptr;
}

HRESULT CEventChannel::SetSocketPath(const char* path) {
  if (path != nullptr && std::strlen(path) > CSyslogSocket::kMaxPath) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(m_configLock);
  m_pathChosen = path != nullptr && path[0] != '\0';
  if (m_pathChosen) {
    m_socket.SetPath(path);
  } else if (m_configured) {
    m_socket.SetPath(m_configuredPath);
  }
  return S_OK;
}

HRESULT CEventChannel::GetCounts(ULONGLONG* sent, ULONGLONG* dropped) {
  if (sent == nullptr && dropped == nullptr) return E_POINTER;
  if (sent != nullptr) *sent = m_sent.load();
  if (dropped != nullptr) *dropped = m_dropped.load();
  return S_OK;
}

void CEventChannel::Configure(const char* configuredPath) {
  std::lock_guard<std::mutex> lock(m_configLock);
  // A setting too long to be a socket path is kept as no path: its events are dropped
  // rather than sent to a log the operator did not choose.
  const size_t length = std::strlen(configuredPath);
  const size_t kept = length <= CSyslogSocket::kMaxPath ? length : 0;
  std::memcpy(m_configuredPath, configuredPath, kept);
  m_configuredPath[kept] = '\0';
  m_configured = true;
  if (!m_pathChosen) m_socket.SetPath(m_configuredPath);
}

bool CEventChannel::Send(const CSyslogMessage& message) {
  if (m_socket.Send(message.Head(), message.HeadLength(), message.Text(), message.TextLength())) {
    m_sent.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  g_droppedEvents.fetch_add(1, std::memory_order_relaxed);
  return false;
}

}  // namespace eventsvc
