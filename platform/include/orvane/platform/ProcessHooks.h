// The process around the platform, where Win32 has no word for it: the end of the process
// as opposed to an unload, and fork. Not Windows APIs: on Windows, where no process forks,
// the fork handlers are never called.
#pragma once

#include "types.h"

// Process exit as opposed to unload: a server's destructor runs at dlclose and at exit(),
// and only at exit may other threads still be running. Each server arms the watch when it
// attaches (DllEntry does); from then on OrvaneProcessIsExiting is TRUE once exit() has
// begun, before any library destructor runs, and stays FALSE through dlclose. A server
// loaded as a link-time dependency attaches before the program starts, too early to arm.
ORVANE_PLATFORM_API void WINAPI OrvaneWatchProcessExit(void);
ORVANE_PLATFORM_API BOOL WINAPI OrvaneProcessIsExiting(void);

// ---- Fork (no Win32 counterpart) --------------------------------------------------------
// Handlers around fork(), run as pthread_atfork runs them, with the platform's own placed
// so that a caller's lock is always taken before the platform's (its store's, its handle
// table's): prepare handlers last-registered first, then the platform's; after the fork
// the platform's parent or child handlers first, then the callers' in registration order.
// Any of the three may be null; a handler must not register or unregister handlers.
// Handlers belong to the module their code is in: a server's are dropped as it unloads
// (its module entry does it), so a later fork never calls into an unmapped library.
// FALSE with ERROR_INVALID_PARAMETER when all three are null, ERROR_NOT_ENOUGH_MEMORY when
// the list cannot grow.
typedef void(WINAPI* ORVANE_FORK_HANDLER)(void);
ORVANE_PLATFORM_API BOOL WINAPI OrvaneRegisterForkHandlers(ORVANE_FORK_HANDLER prepare,
                                                           ORVANE_FORK_HANDLER parent,
                                                           ORVANE_FORK_HANDLER child);
// Drops every handler whose code lies in the module at that load address.
ORVANE_PLATFORM_API void WINAPI OrvaneUnregisterForkHandlers(HMODULE hModule);
