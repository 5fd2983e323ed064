#include "OutputWrite.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace orvane {
namespace kernel {

namespace {

// SIGPIPE blocked on this thread for the scope of one write-out. A SIGPIPE that the write
// raises is consumed before the old mask comes back, unless one was pending already: that
// one is the host's, and stays.
class CSigpipeGuard {
 public:
  CSigpipeGuard() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
  }
  ~CSigpipeGuard() {
    if (m_raised && !m_wasPending) {
      const struct timespec zero = {0, 0};
      while (sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
  }
  CSigpipeGuard(const CSigpipeGuard&) = delete;
  CSigpipeGuard& operator=(const CSigpipeGuard&) = delete;

  void NoteBrokenPipe() { m_raised = true; }

 private:
  sigset_t m_pipe;
  sigset_t m_saved;
  bool m_wasPending = false;
  bool m_raised = false;
};

}  // namespace

int WriteOutput(int fd, const void* data, size_t length, size_t* done) {
  const int savedErrno = errno;
  *done = 0;
  CSigpipeGuard sigpipe;
  const char* bytes = static_cast<const char*>(data);
  int error = 0;
  while (*done < length) {
    const ssize_t written = write(fd, bytes + *done, length - *done);
    if (written > 0) {
      *done += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      error = written < 0 ? errno : EIO;
      if (error == EPIPE) sigpipe.NoteBrokenPipe();
      break;
    }
  }
  errno = savedErrno;
  return error;
}

}  // namespace kernel
}  // namespace orvane
