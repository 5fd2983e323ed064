// The server's process-wide state, kept by the kit: filled at attach, read by unload
// accounting and self-registration.
#pragma once

#include <orvane/platform/windows.h>

// Live COM objects; changed only with interlocked operations.
extern LONG g_objectCount;
// LockServer's count (and held factories, when they hold the server); may go below zero,
// and only a positive count holds the module.
extern LONG g_lockCount;
// The HINSTANCE given at attach.
extern HINSTANCE g_moduleInstance;

// Room for any module file's full path (the longest path Windows names), so that no path
// is ever cut to a prefix that another file shares.
constexpr DWORD kMaxModulePath = 32768;
