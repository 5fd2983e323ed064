#include "eventsvc/DatagramSocket.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace eventsvc {

namespace {

// The reader is gone (daemon stopped or restarted): only a new connection helps.
bool IsConnectionLost(int error) {
  return error == ECONNREFUSED || error == ENOTCONN || error == ECONNRESET || error == EPIPE ||
         error == EDESTADDRREQ || error == ENOENT;
}

ssize_t SendMessage(int fd, msghdr& message) {
  ssize_t sent;
  do {
    sent = sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

}  // namespace

CDatagramSocket::~CDatagramSocket() {
  const int fd = m_fd.load();
  if (fd >= 0) close(fd);
}

bool CDatagramSocket::Connect(const char* path) {
  const size_t length = std::strlen(path);
  if (length == 0 || length > kMaxPath) return false;
  int fd = m_fd.load();
  if (fd < 0) {
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (m_sendBufferBytes > 0) {
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &m_sendBufferBytes, sizeof m_sendBufferBytes);
    }
    m_fd.store(fd, std::memory_order_release);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path, length + 1);
  int result;
  do {
    result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

SendResult CDatagramSocket::Send(const CPieceList& pieces) {
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(pieces.Pieces());
  message.msg_iovlen = pieces.Count();
  return Sent(SendMessage(m_fd.load(std::memory_order_acquire), message));
}

SendResult CDatagramSocket::SendDescriptor(int fd) {
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  return Sent(SendMessage(m_fd.load(std::memory_order_acquire), message));
}

SendResult CDatagramSocket::Sent(ssize_t result) {
  if (result >= 0) return SendResult::kSent;
  if (errno == EMSGSIZE) return SendResult::kTooLarge;
  return IsConnectionLost(errno) ? SendResult::kLost : SendResult::kFull;
}

}  // namespace eventsvc
