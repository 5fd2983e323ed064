#include "eventsvc/SealedMemoryFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace eventsvc {

CSealedMemoryFile::CSealedMemoryFile()
    : m_fd(memfd_create("orvane-event", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {}

CSealedMemoryFile::~CSealedMemoryFile() {
  if (m_fd >= 0) close(m_fd);
}

bool CSealedMemoryFile::Write(const CPieceList& pieces) {
  if (m_fd < 0) return false;
  iovec rest[CPieceList::kCapacity];
  size_t count = pieces.Count();
  for (size_t i = 0; i < count; ++i) rest[i] = pieces.Pieces()[i];
  iovec* next = rest;
  while (count > 0) {
    const ssize_t written = writev(m_fd, next, static_cast<int>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0 && pieces.Bytes() > 0) return false;
    // A short write on a memory file is unusual, but leaves us mid-piece all the same.
    size_t done = static_cast<size_t>(written);
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return true;
}

bool CSealedMemoryFile::Seal() {
  return m_fd >= 0 &&
         fcntl(m_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

}  // namespace eventsvc
