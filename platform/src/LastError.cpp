#include <orvane/platform/kernel.h>

namespace {
// Trivially destructible on purpose: a thread_local with a destructor makes thread exit
// take glibc's loader lock, which a library destructor joining that thread may hold.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}  // namespace

WINBASEAPI DWORD WINAPI GetLastError(void) { return t_lastError; }

WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }
