// The process's log registry for tests that link the component statically: reached through
// its singleton, and deleted the way module unload deletes it.
#pragma once

#include <string>

class CLogRegistry;

namespace registryscope {

CLogRegistry& Registry();
// Deletes the registry as module detach does (stdio flushed first); the next Registry()
// makes a new one.
void CloseRegistry();
// Kernel thread id of the registry's reload thread ("ThreadRun"), 0 when there is none.
unsigned long ReloadThreadId();
// CPU time (clock ticks, user + system) used so far by a thread of this process.
long ThreadCpuTicks(unsigned long threadId);

}  // namespace registryscope
