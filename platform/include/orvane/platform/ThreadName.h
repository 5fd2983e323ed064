// Names the calling thread for debuggers and system tools. Not a Windows API: Windows names
// a thread with SetThreadDescription (Windows 10 1607 on), or, for an attached debugger,
// with an exception that ends the process when nothing handles it.
#pragma once

#include "kernel.h"

#if defined(_WIN32)

inline void OrvaneNameThisThread(const char* name) {
  typedef HRESULT(WINAPI * SetDescription)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
  wchar_t wide[64];
  if (found && MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, 64) > 0)
    reinterpret_cast<SetDescription>(reinterpret_cast<void (*)(void)>(found))(GetCurrentThread(),
                                                                              wide);
#if defined(_MSC_VER)
  // The debugger's own record; only a compiler with structured exceptions can catch it.
  struct {
    DWORD type;
    LPCSTR name;
    DWORD threadId;
    DWORD flags;
  } record = {0x1000, name, 0xFFFFFFFFu, 0};
  __try {
    RaiseException(0x406D1388u, 0, sizeof record / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&record));
  } __except (EXCEPTION_EXECUTE_HANDLER) {
  }
#endif
}

#else  // the layer's own

// The platform's RaiseException understands the debugger's thread-naming record, names the
// thread and returns, as a handler that continues execution would.
inline void OrvaneNameThisThread(const char* name) {
  const ULONG_PTR record[4] = {0x1000, reinterpret_cast<ULONG_PTR>(name), 0xFFFFFFFFu, 0};
  RaiseException(MS_VC_EXCEPTION_THREAD_NAME, 0, 4, record);
}

#endif  // _WIN32
