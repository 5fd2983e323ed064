// Where the store's file is, and making the folders it goes in.
#pragma once

#include <string>

#include <orvane/platform/types.h>

namespace orvane_registry {

// $ORVANE_REGISTRY, else $XDG_DATA_HOME/orvane/registry.db, else
// ~/.local/share/orvane/registry.db; read afresh at each call, so that a changed variable
// takes effect. False when no home can be found.
bool StorePath(std::string& path);
// Every folder above path that is missing, as a Win32 code.
LONG MakeParentFolders(const std::string& path);

}  // namespace orvane_registry
