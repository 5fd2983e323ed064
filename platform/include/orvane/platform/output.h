// Output descriptors for the component's file, console and debugger outputs (no Win32
// counterpart): plain descriptors, written with plain writes.
#pragma once

#include "types.h"

// A descriptor of the process: the standard output and error are always open.
typedef int ORVANE_OUTPUT;
#define ORVANE_NO_OUTPUT (-1)
#define ORVANE_STANDARD_OUTPUT 1
#define ORVANE_STANDARD_ERROR 2

// Opens path for writing at its end (O_APPEND), creating it; emptied first when truncate is
// TRUE. Not inherited by programs the process runs. ORVANE_NO_OUTPUT and the last error on
// failure, errno then left as the system's open set it (for messages that name the cause).
WINBASEAPI ORVANE_OUTPUT WINAPI OrvaneOpenOutputFile(LPCSTR path, BOOL truncate);
WINBASEAPI BOOL WINAPI OrvaneCloseOutput(ORVANE_OUTPUT output);

// Writes all length bytes, in as many writes as the descriptor takes. FALSE and the last
// error when a write fails; *written (optional) tells how many bytes went out, also then.
// Never raises SIGPIPE in the process: a reader that has gone makes the call fail with
// ERROR_NO_DATA, and the disposition and pending state of SIGPIPE are left as they were.
WINBASEAPI BOOL WINAPI OrvaneWriteOutput(ORVANE_OUTPUT output, const void* data, DWORD length,
                                         LPDWORD written);
