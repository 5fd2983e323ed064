// The process's environment, read as Windows reads it.
#include <stdlib.h>

#include <cstring>

#include <orvane/platform/kernel.h>

WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  // secure_getenv answers NULL in a process started with AT_SECURE (setuid, setgid, file
  // capabilities), whose environment is its caller's to choose.
  const char* value = lpName != nullptr ? secure_getenv(lpName) : nullptr;
  if (value == nullptr) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  const size_t length = std::strlen(value);
  if (length >= 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (lpBuffer == nullptr || length >= nSize) return static_cast<DWORD>(length + 1);
  std::memcpy(lpBuffer, value, length + 1);
  return static_cast<DWORD>(length);
}
