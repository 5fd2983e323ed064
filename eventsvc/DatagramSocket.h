// One Unix datagram socket to a log daemon: sends that never block, from any number of
// threads at once, and a connection that can be moved to another path.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <atomic>
#include <cstddef>

#include "eventsvc/PieceList.h"

namespace eventsvc {

enum class SendResult {
  kSent,
  kFull,      // the queue is full (or the kernel short of memory): this event is lost
  kLost,      // nobody reads at the other end any more: only a new connection helps
  kTooLarge,  // more than the socket can take in one datagram
};

class CDatagramSocket {
 public:
  // Longest path a Unix socket address holds.
  static constexpr size_t kMaxPath = sizeof(sockaddr_un::sun_path) - 1;

  // sendBufferBytes: asked of the kernel for the socket (it may give less), 0 for its default.
  explicit CDatagramSocket(int sendBufferBytes = 0) : m_sendBufferBytes(sendBufferBytes) {}
  ~CDatagramSocket();
  CDatagramSocket(const CDatagramSocket&) = delete;
  CDatagramSocket& operator=(const CDatagramSocket&) = delete;

  // Connects to path, making the socket on first use; false when nothing listens there.
  // One thread at a time; senders may go on meanwhile, to the old or the new peer.
  bool Connect(const char* path);

  SendResult Send(const CPieceList& pieces);
  // An empty datagram that carries fd (SCM_RIGHTS).
  SendResult SendDescriptor(int fd);

 private:
  SendResult Sent(ssize_t result);

  const int m_sendBufferBytes;
  // Made by the first connection and kept open until destruction, so a sender never uses a
  // number that was closed and reused; a datagram socket can simply connect again.
  std::atomic<int> m_fd{-1};
};

}  // namespace eventsvc
