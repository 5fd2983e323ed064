// Which run of the machine this is, for keys that last until it restarts.
#pragma once

#include <string>

namespace orvane_registry {

// The kernel's id of the current boot (/proc/sys/kernel/random/boot_id), read once; empty
// when it cannot be read, and then no key can be volatile.
const std::string& BootId();

}  // namespace orvane_registry
