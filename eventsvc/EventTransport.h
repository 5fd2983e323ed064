// The system log as the channel's writers see it: which socket is connected now and in
// which form it wants its events, lock-free sends that never block, and a lazy, throttled
// reconnection (at most one attempt a second, by one thread) that walks the route's
// sockets in order.
//
// journald's and syslog's sockets each have a descriptor of their own, so an event built
// for one never reaches the other while a reconnection moves between them.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "eventsvc/DatagramSocket.h"
#include "eventsvc/EventRoute.h"

namespace eventsvc {

class CEventTransport {
 public:
  // What one event is sent through: taken by Acquire, handed back to Send.
  struct Connection {
    uint32_t state;
    EventFormat format;
  };

  CEventTransport();
  CEventTransport(const CEventTransport&) = delete;
  CEventTransport& operator=(const CEventTransport&) = delete;

  // Where to send from now on: the next event connects afresh.
  void SetRoute(const CEventRoute& route);

  // The connection for one event, connecting first when there is none; false when no
  // socket of the route can be reached now.
  bool Acquire(Connection* connection);
  SendResult Send(const Connection& connection, const CPieceList& pieces);
  SendResult SendDescriptor(const Connection& connection, int fd);

 private:
  bool TryReconnect(uint32_t disconnectedState);
  CDatagramSocket& SocketFor(EventFormat format);
  SendResult Sent(const Connection& connection, SendResult result);

  CDatagramSocket m_journal;
  CDatagramSocket m_syslog;
  // Bit 0: connected; bits 1-2: the connected form; above: a count that each connection
  // and each loss moves on, so that a sender that saw an older connection fail does not
  // tear down a newer one.
  std::atomic<uint32_t> m_state{0};
  std::atomic<int64_t> m_nextAttemptNs{0};
  // Held by the one thread that reconnects and by SetRoute; senders never take it.
  std::mutex m_routeLock;
  CEventRoute m_route;
};

}  // namespace eventsvc
