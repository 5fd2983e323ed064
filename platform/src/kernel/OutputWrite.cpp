#include "OutputWrite.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include <orvane/platform/kernel.h>

namespace orvane {
namespace kernel {

namespace {

// A terminal that says it has room takes at least this much without blocking (the kernel's
// wake-up threshold for writers).
constexpr size_t kTerminalPiece = 256;
// Pieces handed to one writev; a caller's line has a few.
constexpr size_t kWriteBatch = 16;

long long MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// SIGPIPE blocked on this thread for the scope of one write-out. A SIGPIPE that the write
// raises is consumed before the old mask comes back, unless one was pending already: that
// one is the host's, and stays. A timed write also holds off the signals that end a process
// when sent to it, so that they land on another thread or after the write, never in the
// middle of it (a handler that writes out what is queued then finds no chunk half-written).
class CSignalGuard {
 public:
  explicit CSignalGuard(bool holdTerminations) {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t blocked = m_pipe;
    if (holdTerminations)
      for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &m_saved);
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~CSignalGuard() {
    if (m_raised && !m_wasPending) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
  }
  CSignalGuard(const CSignalGuard&) = delete;
  CSignalGuard& operator=(const CSignalGuard&) = delete;

  void NoteBrokenPipe() { m_raised = true; }

 private:
  sigset_t m_pipe;
  sigset_t m_saved;
  bool m_wasPending = false;
  bool m_raised = false;
};

// How much may be written at once without blocking once poll says there is room; 0 for a
// descriptor that never stalls on a reader (a file, a block device, /dev/null).
size_t StallingPiece(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return 0;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return PIPE_BUF;
  struct termios terminal;
  if (S_ISCHR(info.st_mode) && tcgetattr(fd, &terminal) == 0) return kTerminalPiece;
  return 0;
}

// Waits until fd takes data; false once the deadline (-1: none) has passed.
bool AwaitWritable(int fd, long long deadline) {
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      const long long left = deadline - MonotonicMs();
      if (left <= 0) return false;
      wait = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    struct pollfd poller = {fd, POLLOUT, 0};
    const int ready = poll(&poller, 1, wait);
    if (ready > 0) return true;  // writable, or an error the write will report
    if (ready < 0 && errno != EINTR) return true;
  }
}

}  // namespace

int WriteOutput(int fd, const void* data, size_t length, DWORD timeoutMs, size_t* done) {
  struct iovec piece = {const_cast<void*>(data), length};
  return WriteOutputPieces(fd, &piece, 1, timeoutMs, done);
}

int WriteOutputPieces(int fd, const struct iovec* pieces, size_t count, DWORD timeoutMs,
                      size_t* done) {
  const int savedErrno = errno;
  *done = 0;
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) length += pieces[i].iov_len;
  const bool timed = timeoutMs != INFINITE;
  const size_t piece = timed ? StallingPiece(fd) : 0;
  const long long deadline = piece > 0 ? MonotonicMs() + static_cast<long long>(timeoutMs) : -1;
  CSignalGuard guard(timed);
  // The first byte not yet written: pieces[index], offset bytes in.
  size_t index = 0;
  size_t offset = 0;
  int error = 0;
  while (*done < length && error == 0) {
    while (offset == pieces[index].iov_len) {
      ++index;
      offset = 0;
    }
    const char* const at = static_cast<const char*>(pieces[index].iov_base) + offset;
    size_t size = pieces[index].iov_len - offset;
    if (piece > 0) {
      // Whatever poll reports room for is taken without blocking.
      if (!AwaitWritable(fd, deadline)) {
        error = ETIMEDOUT;
        break;
      }
      if (size > piece) size = piece;
    }
    ssize_t written;
    if (piece > 0 || index + 1 == count) {
      written = write(fd, at, size);
    } else {
      struct iovec batch[kWriteBatch];
      const size_t batchCount = count - index < kWriteBatch ? count - index : kWriteBatch;
      batch[0] = {const_cast<char*>(at), size};
      for (size_t i = 1; i < batchCount; ++i) batch[i] = pieces[index + i];
      written = writev(fd, batch, static_cast<int>(batchCount));
    }
    if (written > 0) {
      *done += static_cast<size_t>(written);
      for (size_t left = static_cast<size_t>(written); left > 0;) {
        const size_t inPiece = pieces[index].iov_len - offset;
        if (left < inPiece) {
          offset += left;
          break;
        }
        left -= inPiece;
        ++index;
        offset = 0;
      }
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {  // a non-blocking descriptor of the host's
      if (!AwaitWritable(fd, deadline)) error = ETIMEDOUT;
    } else {
      error = written < 0 ? errno : EIO;
      if (error == EPIPE) guard.NoteBrokenPipe();
    }
  }
  errno = savedErrno;
  return error;
}

}  // namespace kernel
}  // namespace orvane
