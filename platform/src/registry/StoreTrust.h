// Whether a process may use a store: only one that no user but root and the process's own
// can change, or another user could choose what it reads (a server library to load, for one).
#pragma once

#include <string>

#include <orvane/platform/types.h>

namespace orvane_registry {

// The store file (when it exists), its -wal, -shm and -journal files, and every folder above
// it must belong to root or to the process's effective user and be writable by no other
// user; a folder above the store's own may be writable by all when it is sticky and
// belongs to one of those two, as /tmp is. ERROR_CANTREAD with reason otherwise. openPath is
// the path to open: the store's with every link resolved, so that a link in a folder that
// another user can write cannot be turned elsewhere after the check. A path that cannot be
// resolved is left for the open to fail on.
LONG CheckStoreTrust(const std::string& path, std::string& openPath, std::string& reason);

}  // namespace orvane_registry
