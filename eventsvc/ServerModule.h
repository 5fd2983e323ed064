// The event service module's process-wide state.
#pragma once

#include <atomic>

#include <orvane/platform/windows.h>

namespace eventsvc {

// Live objects (services, channels, writers) and held class factories / LockServer locks;
// the module may be unloaded only when both are zero. Interlocked only.
extern LONG g_objectCount;
extern LONG g_lockCount;
// Events dropped by every channel of the process.
extern std::atomic<ULONGLONG> g_droppedEvents;

// The module's HINSTANCE, given at attach; null before.
HINSTANCE ModuleInstance();

}  // namespace eventsvc
