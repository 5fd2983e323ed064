// Which file the registry functions use, for tools that explain a failure to an operator.
// Not a Windows API.
//
// It copies a string as GetEnvironmentVariableA does: with room, the string and its
// terminator, returning its length; without, nothing, returning the size it needs with the
// terminator.
#pragma once

#include "registry.h"

// The store the next registry call uses (ORVANE_REGISTRY, or the default in the home
// folder); 0 when none can be found.
WINBASEAPI DWORD WINAPI OrvaneRegGetStorePath(LPSTR lpBuffer, DWORD nSize);
