// What a debugger would see: its output, and structured exceptions, of which only the
// thread-naming one has a meaning here.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <orvane/platform/kernel.h>

#include "OutputWrite.h"

namespace {

const ULONG_PTR kThreadNameRecord = 0x1000;
const DWORD kCallingThread = 0xFFFFFFFFu;
// The kernel keeps 15 characters of a thread name.
const size_t kMaxThreadName = 15;

// Arguments: {0x1000, name, thread id, flags}. Only the calling thread can be named
// (0xFFFFFFFF or its own id); a request for another thread is ignored, as a process with no
// debugger attached ignores them all.
void NameThread(DWORD count, const ULONG_PTR* arguments) {
  if (arguments == nullptr || count < 2 || arguments[0] != kThreadNameRecord) return;
  const char* name = reinterpret_cast<const char*>(arguments[1]);
  if (name == nullptr) return;
  if (count >= 3) {
    DWORD target = static_cast<DWORD>(arguments[2]);
    if (target != kCallingThread && target != GetCurrentThreadId()) return;
  }
  char cut[kMaxThreadName + 1];
  size_t length = strnlen(name, kMaxThreadName);
  memcpy(cut, name, length);
  cut[length] = '\0';
  pthread_setname_np(pthread_self(), cut);
}

}  // namespace

// The whole string in one write when the descriptor takes it (a pipe up to PIPE_BUF bytes, a
// file any length), so concurrent lines never interleave; a reader that has gone loses the
// rest, as a detached debugger would, and raises no SIGPIPE.
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  const size_t length = std::strlen(lpOutputString);
  if (length == 0) return;
  size_t done = 0;
  orvane::kernel::WriteOutput(STDERR_FILENO, lpOutputString, length, INFINITE, &done);
}

// Any other exception has no handler here, and Windows ends a process whose exception
// nobody handles: say so on standard error and abort.
WINBASEAPI void WINAPI RaiseException(DWORD dwExceptionCode, DWORD /*dwExceptionFlags*/,
                                      DWORD nNumberOfArguments, const ULONG_PTR* lpArguments) {
  if (dwExceptionCode == MS_VC_EXCEPTION_THREAD_NAME) {
    NameThread(nNumberOfArguments, lpArguments);
    return;
  }
  char message[64];
  snprintf(message, sizeof message, "Unhandled exception 0x%08X\n",
           static_cast<unsigned>(dwExceptionCode));
  OutputDebugStringA(message);
  abort();
}
