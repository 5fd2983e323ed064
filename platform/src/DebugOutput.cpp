#include <errno.h>
#include <unistd.h>

#include <cstring>

#include <orvane/platform/kernel.h>

// One write(2) per string keeps concurrent lines whole; a short write or an error loses the
// rest, as a detached debugger would.
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  const size_t length = std::strlen(lpOutputString);
  if (length == 0) return;
  ssize_t written;
  do {
    written = ::write(STDERR_FILENO, lpOutputString, length);
  } while (written < 0 && errno == EINTR);
}
