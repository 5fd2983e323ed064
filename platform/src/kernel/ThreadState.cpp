// The calling thread's own state: its last error and its kernel id.
#include <sys/syscall.h>
#include <unistd.h>

#include <orvane/platform/kernel.h>

#include "ForkHandlers.h"

namespace {

// Trivially destructible on purpose: a thread_local with a destructor makes thread exit
// take glibc's loader lock, which a library destructor joining that thread may hold.
thread_local DWORD t_lastError = ERROR_SUCCESS;
// The kernel id costs a system call, so it is cached. A forked child's only thread inherits
// the parent's cached value.
thread_local DWORD t_threadId = 0;

void ForgetThreadIdInChild() { t_threadId = 0; }

struct ForkRegistration {
  ForkRegistration() {
    orvane::kernel::RegisterPlatformForkHandlers(nullptr, nullptr, &ForgetThreadIdInChild);
  }
} g_forkRegistration;

}  // namespace

WINBASEAPI DWORD WINAPI GetLastError(void) { return t_lastError; }

WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}
