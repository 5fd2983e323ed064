// Where the store's file is, and making it and the folders it goes in.
#pragma once

#include <string>

#include <orvane/platform/types.h>

namespace orvane_registry {

// $ORVANE_REGISTRY, else $XDG_DATA_HOME/orvane/registry.db, else
// ~/.local/share/orvane/registry.db; read afresh at each call, so that a changed variable
// takes effect. A setuid or setgid process ignores the variables and uses its effective
// user's home. False when no home can be found.
bool StorePath(std::string& path);
// Every folder above path that is missing, made 0755.
LONG MakeParentFolders(const std::string& path);
// The store file, made empty and 0644 unless it exists; made tells whether this call did.
LONG MakeStoreFile(const std::string& path, bool& made);

}  // namespace orvane_registry
