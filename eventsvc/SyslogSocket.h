// The datagram socket to the system log: lock-free sends that never block, and a lazy,
// throttled reconnection after the log's socket went away.
#pragma once

#include <sys/un.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace eventsvc {

class CSyslogSocket {
 public:
  // Longest path a Unix socket address holds.
  static constexpr size_t kMaxPath = sizeof(sockaddr_un::sun_path) - 1;

  CSyslogSocket() = default;
  ~CSyslogSocket();
  CSyslogSocket(const CSyslogSocket&) = delete;
  CSyslogSocket& operator=(const CSyslogSocket&) = delete;

  // Where to send from now on: the next send connects to it at once. False (and no path,
  // so every send fails) for a path longer than kMaxPath.
  bool SetPath(const char* path);

  // Sends head followed by body as one datagram. False when it was not sent: no socket to
  // reach (a new attempt at most once per second), a full socket, or a datagram too large.
  bool Send(const char* head, size_t headLength, const char* body, size_t bodyLength);

  // gethostname, or "" when the system has none.
  static void LocalHostName(char* out, size_t size);

 private:
  bool TryReconnect(uint32_t disconnectedEpoch);
  bool ConnectLocked();

  // Created by the first connection and kept open until destruction, so a sender never uses
  // a number that was closed and reused; a datagram socket can simply connect again.
  std::atomic<int> m_fd{-1};
  // Odd while connected; each connection and each loss moves it on by one, so a sender that
  // saw an older connection fail does not tear down a newer one.
  std::atomic<uint32_t> m_epoch{0};
  std::atomic<int64_t> m_nextAttemptNs{0};
  // Held by the one thread that reconnects and by SetPath; senders never take it.
  std::mutex m_pathLock;
  char m_path[kMaxPath + 1] = {};
};

}  // namespace eventsvc
