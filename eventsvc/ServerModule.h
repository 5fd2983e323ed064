// The event service module's process-wide state beyond the server kit's counts.
#pragma once

#include <atomic>

#include <orvane/platform/windows.h>

namespace eventsvc {

// Events dropped by every channel of the process.
extern std::atomic<ULONGLONG> g_droppedEvents;

}  // namespace eventsvc
