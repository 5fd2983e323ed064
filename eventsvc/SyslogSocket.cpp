#include "eventsvc/SyslogSocket.h"

#include <errno.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace eventsvc {

namespace {

constexpr int64_t kReconnectIntervalNs = 1000000000;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The reader is gone (daemon stopped or restarted): only a new connection helps.
bool IsConnectionLost(int error) {
  return error == ECONNREFUSED || error == ENOTCONN || error == ECONNRESET || error == EPIPE ||
         error == EDESTADDRREQ;
}

bool IsConnected(uint32_t epoch) { return (epoch & 1u) != 0; }

}  // namespace

CSyslogSocket::~CSyslogSocket() {
  const int fd = m_fd.load();
  if (fd >= 0) close(fd);
}

bool CSyslogSocket::SetPath(const char* path) {
  const size_t length = path == nullptr ? 0 : std::strlen(path);
  std::lock_guard<std::mutex> lock(m_pathLock);
  const bool fits = length <= kMaxPath;
  if (fits) {
    std::memcpy(m_path, path, length);
    m_path[length] = '\0';
  } else {
    m_path[0] = '\0';
  }
  uint32_t epoch = m_epoch.load();
  if (IsConnected(epoch)) m_epoch.compare_exchange_strong(epoch, epoch + 1);
  m_nextAttemptNs.store(0);
  return fits;
}

bool CSyslogSocket::Send(const char* head, size_t headLength, const char* body,
                         size_t bodyLength) {
  uint32_t epoch = m_epoch.load(std::memory_order_acquire);
  if (!IsConnected(epoch)) {
    if (!TryReconnect(epoch)) return false;
    epoch = m_epoch.load(std::memory_order_acquire);
    if (!IsConnected(epoch)) return false;
  }

  iovec pieces[2] = {{const_cast<char*>(head), headLength}, {const_cast<char*>(body), bodyLength}};
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = bodyLength > 0 ? 2 : 1;
  const int fd = m_fd.load(std::memory_order_acquire);
  ssize_t sent;
  do {
    sent = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return true;
  // A full socket (EAGAIN, ENOBUFS) or an oversized datagram loses this event only.
  if (IsConnectionLost(errno)) m_epoch.compare_exchange_strong(epoch, epoch + 1);
  return false;
}

bool CSyslogSocket::TryReconnect(uint32_t disconnectedEpoch) {
  const int64_t now = MonotonicNs();
  int64_t next = m_nextAttemptNs.load();
  if (now < next) return false;
  // One thread wins the attempt; the others drop their event instead of waiting for it.
  if (!m_nextAttemptNs.compare_exchange_strong(next, now + kReconnectIntervalNs)) return false;

  std::lock_guard<std::mutex> lock(m_pathLock);
  if (m_epoch.load() != disconnectedEpoch) return IsConnected(m_epoch.load());
  if (!ConnectLocked()) return false;
  m_epoch.store(disconnectedEpoch + 1, std::memory_order_release);
  return true;
}

bool CSyslogSocket::ConnectLocked() {
  if (m_path[0] == '\0') return false;
  int fd = m_fd.load();
  if (fd < 0) {
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    m_fd.store(fd, std::memory_order_release);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, m_path, std::strlen(m_path) + 1);
  int result;
  do {
    result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

void CSyslogSocket::LocalHostName(char* out, size_t size) {
  if (size == 0) return;
  if (gethostname(out, size) != 0) out[0] = '\0';
  out[size - 1] = '\0';
}

}  // namespace eventsvc
