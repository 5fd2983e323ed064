#include "eventsvc/EventTransport.h"

#include <time.h>

namespace eventsvc {

namespace {

constexpr int64_t kReconnectIntervalNs = 1000000000;
// As sd_journal_sendv asks: entries up to this size go as one datagram, and bursts queue
// in the kernel instead of being dropped. The kernel caps it at net.core.wmem_max.
constexpr int kJournalSendBuffer = 8 << 20;

constexpr uint32_t kConnected = 1;
constexpr uint32_t kCountStep = 8;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool IsConnected(uint32_t state) { return (state & kConnected) != 0; }

uint32_t Disconnected(uint32_t state) { return (state & ~(kCountStep - 1)) + kCountStep; }

uint32_t ConnectedAs(uint32_t state, EventFormat format) {
  return (state & ~(kCountStep - 1)) + kCountStep + (static_cast<uint32_t>(format) << 1) +
         kConnected;
}

EventFormat FormatOf(uint32_t state) { return static_cast<EventFormat>((state >> 1) & 3); }

}  // namespace

CEventTransport::CEventTransport() : m_journal(kJournalSendBuffer) {}

void CEventTransport::SetRoute(const CEventRoute& route) {
  std::lock_guard<std::mutex> lock(m_routeLock);
  m_route = route;
  m_state.store(Disconnected(m_state.load()), std::memory_order_release);
  m_nextAttemptNs.store(0);
}

bool CEventTransport::Acquire(Connection* connection) {
  uint32_t state = m_state.load(std::memory_order_acquire);
  if (!IsConnected(state)) {
    if (!TryReconnect(state)) return false;
    state = m_state.load(std::memory_order_acquire);
    if (!IsConnected(state)) return false;
  }
  connection->state = state;
  connection->format = FormatOf(state);
  return true;
}

SendResult CEventTransport::Send(const Connection& connection, const CPieceList& pieces) {
  return Sent(connection, SocketFor(connection.format).Send(pieces));
}

SendResult CEventTransport::SendDescriptor(const Connection& connection, int fd) {
  return Sent(connection, SocketFor(connection.format).SendDescriptor(fd));
}

SendResult CEventTransport::Sent(const Connection& connection, SendResult result) {
  if (result == SendResult::kLost) {
    uint32_t seen = connection.state;
    m_state.compare_exchange_strong(seen, Disconnected(seen));
  }
  return result;
}

CDatagramSocket& CEventTransport::SocketFor(EventFormat format) {
  return format == EventFormat::kJournal ? m_journal : m_syslog;
}

bool CEventTransport::TryReconnect(uint32_t disconnectedState) {
  const int64_t now = MonotonicNs();
  int64_t next = m_nextAttemptNs.load();
  if (now < next) return false;
  // One thread wins the attempt; the others drop their event instead of waiting for it.
  if (!m_nextAttemptNs.compare_exchange_strong(next, now + kReconnectIntervalNs)) return false;

  std::lock_guard<std::mutex> lock(m_routeLock);
  const uint32_t state = m_state.load();
  if (state != disconnectedState) return IsConnected(state);
  for (size_t i = 0; i < m_route.Count(); ++i) {
    const EventFormat format = m_route.Format(i);
    if (SocketFor(format).Connect(m_route.Path(i))) {
      m_state.store(ConnectedAs(state, format), std::memory_order_release);
      return true;
    }
  }
  return false;
}

}  // namespace eventsvc
