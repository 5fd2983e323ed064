// The pieces of one message, gathered by a single sendmsg or writev: pointers into the
// message's own buffer and into the caller's strings, never copies.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace eventsvc {

class CPieceList {
 public:
  // Enough for the head, the tail and a text with about 120 bytes to escape; a text that
  // needs more is cut (datagram forms) or written on in batches (a sealed file).
  static constexpr size_t kCapacity = 256;

  CPieceList() = default;
  CPieceList(const CPieceList&) = delete;
  CPieceList& operator=(const CPieceList&) = delete;

  // False (nothing added) when the list is full.
  bool Add(const char* data, size_t length) {
    if (m_count == kCapacity) return false;
    m_pieces[m_count++] = {const_cast<char*>(data), length};
    m_bytes += length;
    return true;
  }
  void Clear() {
    m_count = 0;
    m_bytes = 0;
  }

  size_t Room() const { return kCapacity - m_count; }
  size_t Count() const { return m_count; }
  size_t Bytes() const { return m_bytes; }
  const iovec* Pieces() const { return m_pieces; }

 private:
  iovec m_pieces[kCapacity];
  size_t m_count = 0;
  size_t m_bytes = 0;
};

}  // namespace eventsvc
