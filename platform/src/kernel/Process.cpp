// The process: its ids, and telling its exit from an unload.
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

#include <orvane/platform/kernel.h>

namespace {

int g_processExiting = 0;
pthread_once_t g_watchOnce = PTHREAD_ONCE_INIT;

void MarkProcessExiting() { __atomic_store_n(&g_processExiting, 1, __ATOMIC_SEQ_CST); }

// exit() runs atexit handlers last-registered first, and the dynamic loader's own handler,
// which runs every library destructor, is registered when the program starts. A handler
// registered after that runs before the destructors; registering it from this library
// (not from the server) keeps it from firing when a server is dlclosed.
void RegisterExitHandler() { atexit(MarkProcessExiting); }

}  // namespace

WINBASEAPI void WINAPI OrvaneWatchProcessExit(void) {
  pthread_once(&g_watchOnce, RegisterExitHandler);
}

WINBASEAPI BOOL WINAPI OrvaneProcessIsExiting(void) {
  return __atomic_load_n(&g_processExiting, __ATOMIC_SEQ_CST) != 0 ? TRUE : FALSE;
}

WINBASEAPI DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

WINBASEAPI HANDLE WINAPI GetCurrentProcess(void) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
