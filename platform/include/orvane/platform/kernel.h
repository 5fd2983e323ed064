// Win32 kernel subset: interlocked counters, threads, events, handles, errors, time,
// modules (loading, exports, file names) and the debugger output. A Windows build takes it
// from the SDK and the C runtime.
#pragma once

#if defined(_WIN32)

#include "types.h"

#include <process.h>  // _beginthreadex

#else  // the layer's own

#include "ProcessHooks.h"
#include "types.h"

// ---- Interlocked operations (full barriers, as on Windows) ------------------------------
inline LONG InterlockedIncrement(LONG volatile* p) {
  return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* p) {
  return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* p, LONG v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) {
  return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* p, void* v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* p, void* exchange, void* comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- Errors ----------------------------------------------------------------------------
WINBASEAPI DWORD WINAPI GetLastError(void);
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);

// ---- Threads and processes ---------------------------------------------------------------
// The kernel thread id (gettid), so it matches /proc/<pid>/task/<tid>, gdb and top -H.
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
WINBASEAPI DWORD WINAPI GetCurrentProcessId(void);
// A pseudo-handle, as on Windows; needs no CloseHandle.
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void);

// The C runtime's thread start: returns a thread handle (0 on failure, errno set), which is
// signalled when the thread ends and must be closed with CloseHandle.
typedef unsigned(STDMETHODCALLTYPE* _beginthreadex_proc_type)(void*);
WINBASEAPI uintptr_t _beginthreadex(void* security, unsigned stack_size,
                                    _beginthreadex_proc_type start_address, void* arglist,
                                    unsigned initflag, unsigned* thrdaddr);
WINBASEAPI void _endthreadex(unsigned retval) __attribute__((noreturn));
#define CREATE_SUSPENDED 0x00000004
// Lets a thread created with CREATE_SUSPENDED run; returns the previous suspend count, or
// (DWORD)-1 on failure.
WINBASEAPI DWORD WINAPI ResumeThread(HANDLE hThread);

// Linux cannot end one thread safely: a running thread is not terminated (FALSE,
// ERROR_NOT_SUPPORTED) and runs to its end; for a thread that has ended it is TRUE.
WINBASEAPI BOOL WINAPI TerminateThread(HANDLE hThread, DWORD dwExitCode);
WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
#define STILL_ACTIVE 259

// ---- Events, waits and handles ----------------------------------------------------------
// Events are private to the process: a non-empty name is refused (ERROR_NOT_SUPPORTED).
WINBASEAPI HANDLE WINAPI CreateEventA(SECURITY_ATTRIBUTES* lpEventAttributes, BOOL bManualReset,
                                      BOOL bInitialState, LPCSTR lpName);
WINBASEAPI BOOL WINAPI SetEvent(HANDLE hEvent);
WINBASEAPI BOOL WINAPI ResetEvent(HANDLE hEvent);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Waits until any one of the objects is signalled: WAIT_OBJECT_0 + the lowest such index
// (only that object is consumed), WAIT_TIMEOUT, or WAIT_FAILED. bWaitAll TRUE is not
// supported (WAIT_FAILED, ERROR_NOT_SUPPORTED); a handle given twice is ERROR_INVALID_PARAMETER.
// ACE defines it as 0 where the system has no such wait.
#undef MAXIMUM_WAIT_OBJECTS
#define MAXIMUM_WAIT_OBJECTS 64
WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds);

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
WINBASEAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                       HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                                       DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

// ---- Structured exceptions ----------------------------------------------------------------
// Only the debugger's thread-naming code is understood: it names the calling thread
// (pthread_setname_np, cut to the kernel's 15 characters) and returns normally. Its
// arguments are {0x1000, name pointer, thread id (0xFFFFFFFF: the caller), flags}.
#define MS_VC_EXCEPTION_THREAD_NAME 0x406D1388u
#define EXCEPTION_CONTINUE_EXECUTION (-1)
WINBASEAPI void WINAPI RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags,
                                      DWORD nNumberOfArguments, const ULONG_PTR* lpArguments);

// ---- Debugger output, time, modules ---------------------------------------------------------
// The whole string to standard error in one write(2) where the descriptor takes it, so
// concurrent lines never interleave; a reader that has gone raises no SIGPIPE.
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// 100-nanosecond intervals since 1601-01-01 UTC.
WINBASEAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);

// The value of an environment variable, as Windows gives it: the length copied (without
// the NUL) when it fits in nSize, else the size needed with the NUL and nothing copied;
// 0 with ERROR_ENVVAR_NOT_FOUND when it is not set. A setuid or setgid program (or one
// given capabilities) sees no variable at all: its caller's environment must not steer it.
WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);

// An HMODULE is the module's load address, as on Windows: a server's HINSTANCE is one, and
// LoadLibraryA returns the same value.

// The full path of the shared object that contains hModule; NULL names the executable.
// Returns the length copied, 0 on failure.
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Loads a shared library (its constructors, so a server's DllMain, run now) and takes one
// reference to it, which FreeLibrary gives back. A name with a slash is a path; a bare
// name is searched as the dynamic loader searches. NULL on failure: ERROR_INVALID_PARAMETER
// for a null name, ERROR_BAD_EXE_FORMAT for a file that is not an ELF object,
// ERROR_ACCESS_DENIED for one that cannot be read, else ERROR_MOD_NOT_FOUND (the library or
// one it needs is missing, or it is built for another machine).
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// A generic function pointer, to be cast to the export's own type. (Windows declares it to
// return INT_PTR; this form converts to any function type without a cast warning.)
typedef void(WINAPI* FARPROC)(void);
// The module's own export of that name, never one of a library it depends on (dlsym alone
// would find those). NULL with ERROR_PROC_NOT_FOUND when it has none, which is always the
// case for an ordinal (a "name" below 0x10000); ERROR_MOD_NOT_FOUND when hModule is not
// the load address of a loaded module (NULL included).
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Gives back one reference taken by LoadLibraryA; the last one unloads the library (its
// destructors, so a server's DllMain, run now). FALSE with ERROR_MOD_NOT_FOUND when hModule
// is not a loaded module, or one that holds no reference from LoadLibraryA. A pinned module,
// and this platform library, which is never unloaded, stay loaded: TRUE for them.
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);

// The module containing an address (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName
// then being the address); with GET_MODULE_HANDLE_EX_FLAG_PIN it stays loaded until the
// process ends, whatever unloads it later. The pin must be taken outside the module's own
// unload: glibc decides what to unmap before the unload runs the module's destructors.
// FALSE with ERROR_INVALID_PARAMETER without FROM_ADDRESS, ERROR_MOD_NOT_FOUND for an
// address in no loaded module.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
WINBASEAPI BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#endif  // _WIN32
