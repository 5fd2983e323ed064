// Which run of the machine this is, for keys that last until it restarts.
#pragma once

#include <string>

namespace orvane_registry {

// The kernel's id of the current boot (/proc/sys/kernel/random/boot_id), read once; empty
// when it cannot be read or is no id. Without it no key can be made volatile, and no
// volatile key can be told to be of an earlier boot: all are kept, and seen.
const std::string& BootId();

}  // namespace orvane_registry
