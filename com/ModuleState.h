// The module's process-wide state: filled at attach, read by unload accounting.
#pragma once

#include <orvane/platform/windows.h>

// Live COM objects (factories excluded); changed only with interlocked operations.
extern LONG g_objectCount;
// LockServer's count; may go below zero, and only a positive count holds the module.
extern LONG g_lockCount;
// The HINSTANCE given at attach.
extern HINSTANCE g_moduleInstance;

// The module file's full path, MAX_PATH characters at most; empty before attach.
const char* ModulePath();
// Fills the module path for an instance; false when the system cannot name the file.
bool SetModulePath(HINSTANCE instance);
