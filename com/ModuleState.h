// The module's own path, filled at attach: the name under which its registry is known to
// ACE's framework repository.
#pragma once

#include <orvane/platform/windows.h>

// The module file's full path, MAX_PATH characters at most; empty before attach.
const char* ModulePath();
// Fills the module path for an instance; false when the system cannot name the file.
bool SetModulePath(HINSTANCE instance);
