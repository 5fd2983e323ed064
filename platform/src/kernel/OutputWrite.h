// The one write loop of the outputs and the debugger output: everything written, never a
// SIGPIPE for the host, and a bound on how long a reader that takes nothing can hold it.
// Only async-signal-safe calls.
#pragma once

#include <stddef.h>
#include <sys/uio.h>

#include <orvane/platform/types.h>

namespace orvane {
namespace kernel {

// 0 when all of length went out, or the errno that ended it: EPIPE, the reader has gone;
// ETIMEDOUT, a pipe, socket or terminal took nothing for timeoutMs milliseconds (INFINITE:
// never give up). *done counts what was written either way.
int WriteOutput(int fd, const void* data, size_t length, DWORD timeoutMs, size_t* done);
// The same for count pieces, in order, handed over in one writev where the descriptor takes
// them at once (a file, where no other process's write then lands between them); a pipe,
// socket or terminal takes them one after the other. A single piece goes by write alone.
int WriteOutputPieces(int fd, const struct iovec* pieces, size_t count, DWORD timeoutMs,
                      size_t* done);

}  // namespace kernel
}  // namespace orvane
