// The one write loop of the outputs and the debugger output: everything written, and never
// a SIGPIPE for the host. Only async-signal-safe calls.
#pragma once

#include <stddef.h>

namespace orvane {
namespace kernel {

// 0 when all of length went out, or the errno that ended it (EPIPE: the reader has gone).
// *done counts what was written either way.
int WriteOutput(int fd, const void* data, size_t length, size_t* done);

}  // namespace kernel
}  // namespace orvane
