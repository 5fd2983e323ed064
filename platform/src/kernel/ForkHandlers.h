// The platform's own fork handlers, kept apart from its callers' (see
// OrvaneRegisterForkHandlers for the order).
#pragma once

#include <orvane/platform/kernel.h>

namespace orvane {
namespace kernel {

// Registered once, when the platform loads or one of its objects is first made, and never
// dropped. Without memory to record them they are left out, as pthread_atfork would.
void RegisterPlatformForkHandlers(ORVANE_FORK_HANDLER prepare, ORVANE_FORK_HANDLER parent,
                                  ORVANE_FORK_HANDLER child);

}  // namespace kernel
}  // namespace orvane
