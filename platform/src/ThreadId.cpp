#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <orvane/platform/kernel.h>

namespace {

// The kernel id costs a system call; cache it per thread (trivially destructible, see
// LastError.cpp). A forked child's only thread inherits the parent's cached value.
thread_local DWORD t_threadId = 0;

void ForgetThreadIdInChild() { t_threadId = 0; }

struct AtForkRegistration {
  AtForkRegistration() { pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild); }
} g_atForkRegistration;

}  // namespace

WINBASEAPI DWORD WINAPI GetCurrentThreadId(void) {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

WINBASEAPI HANDLE WINAPI GetCurrentProcess(void) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
