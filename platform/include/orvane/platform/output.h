// Output descriptors for the component's file, console and debugger outputs, and the fatal
// signals that end a process (no Win32 counterparts): plain descriptors, written with plain
// writes that a signal handler may make too.
#pragma once

#include "types.h"

// A descriptor of the process: the standard output and error are always open.
typedef int ORVANE_OUTPUT;
#define ORVANE_NO_OUTPUT (-1)
#define ORVANE_STANDARD_OUTPUT 1
#define ORVANE_STANDARD_ERROR 2

// Opens path for writing at its end (O_APPEND), creating it; emptied first when truncate is
// TRUE. Not inherited by programs the process runs. Never blocks, and takes only a regular
// file: a folder, FIFO, socket or device is refused, unopened. Follows a symbolic link only
// where it and the file it leads to belong to the process's effective user or to root, and,
// in a root process, only in a folder no other user can change; every link on the way is
// held to that, whatever the system's fs.protected_symlinks says. Takes no file that another
// user could have put there for it, whatever fs.protected_hardlinks says: one with more than
// one link, unless it is the process's user's in a folder that only that user or root may
// change, nor another user's (but root's) in a folder that others may change. A file refused
// is neither written nor emptied. ORVANE_NO_OUTPUT and the last error on failure, errno then
// set for messages that name the cause: the system open's, or EISDIR for a folder, ENXIO for
// a FIFO, socket or device, ELOOP for a link not followed, EMLINK for a file with more than
// one link, EEXIST for another user's file in a folder that others may change.
ORVANE_PLATFORM_API ORVANE_OUTPUT WINAPI OrvaneOpenOutputFile(LPCSTR path, BOOL truncate);
ORVANE_PLATFORM_API BOOL WINAPI OrvaneCloseOutput(ORVANE_OUTPUT output);
// Empties the file that output has open; FALSE and the last error when it cannot.
ORVANE_PLATFORM_API BOOL WINAPI OrvaneEmptyOutputFile(ORVANE_OUTPUT output);

// Writes all length bytes, in as many writes as the descriptor takes. FALSE and the last
// error when a write fails; *written (optional) tells how many bytes went out, also then.
// Never raises SIGPIPE in the process: a reader that has gone makes the call fail with
// ERROR_NO_DATA, and the disposition and pending state of SIGPIPE are left as they were.
// A pipe, socket or terminal that takes nothing for timeoutMs milliseconds ends the call
// with ERROR_TIMEOUT (INFINITE: never give up; a file never times out). While a timed call
// writes, SIGTERM, SIGINT, SIGHUP and SIGQUIT are held off on the calling thread.
// Async-signal-safe, except for the last error it sets.
ORVANE_PLATFORM_API BOOL WINAPI OrvaneWriteOutput(ORVANE_OUTPUT output, const void* data,
                                                  DWORD length, DWORD timeoutMs, LPDWORD written);

// One piece of what OrvaneWriteOutputPieces writes.
typedef struct {
  const void* data;
  DWORD length;
} ORVANE_OUTPUT_PIECE;
#define ORVANE_MAX_OUTPUT_PIECES 16

// OrvaneWriteOutput for up to ORVANE_MAX_OUTPUT_PIECES pieces, in order, handed to a file in
// one write: on a file opened for appending, no write of another process lands between them
// (unless the disk fills up). A pipe, socket or terminal takes them one after the other.
ORVANE_PLATFORM_API BOOL WINAPI OrvaneWriteOutputPieces(ORVANE_OUTPUT output,
                                                        const ORVANE_OUTPUT_PIECE* pieces,
                                                        DWORD count, DWORD timeoutMs,
                                                        LPDWORD written);

// TRUE when path names the file that output has open (the same file, not merely the same
// name): FALSE once it has been renamed, deleted or replaced.
ORVANE_PLATFORM_API BOOL WINAPI OrvaneOutputIsNamedBy(ORVANE_OUTPUT output, LPCSTR path);

// Called on the thread that got the signal, before a process ends on SIGTERM, SIGINT, SIGHUP,
// SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE or SIGILL. It may call async-signal-safe
// functions only. A second fatal signal while it runs ends the process at once.
typedef void(WINAPI* ORVANE_FATAL_SIGNAL_ROUTINE)(void* context);

// Installs the routine on each of those signals whose action is still the default; signals
// the host handles or ignores are left alone, and a handler the host installs later simply
// replaces it. Afterwards the signal takes its default action, so the process ends with the
// same signal and status as without the routine. A null routine removes it, restoring the
// default only where the handler is still this one.
ORVANE_PLATFORM_API void WINAPI OrvaneSetFatalSignalRoutine(ORVANE_FATAL_SIGNAL_ROUTINE routine,
                                                            void* context);
