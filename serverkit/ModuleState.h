// The module's own path, filled at attach: the name under which its registry is known to
// ACE's framework repository.
#pragma once

#include <orvane/platform/windows.h>

// The module file's full path, never cut: two copies of the module must never share the
// name. Empty before attach.
const char* ModulePath();
// Fills the module path for an instance; false when the system cannot name the file, or
// names it only in part.
bool SetModulePath(HINSTANCE instance);
