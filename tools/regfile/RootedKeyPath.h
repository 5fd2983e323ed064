// A key path that starts with a root name, as reg.exe and .reg files write them.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

namespace regfile {

// Splits "HKLM\Software\X" into HKEY_LOCAL_MACHINE and "Software\X". Roots:
// HKEY_LOCAL_MACHINE, HKLM, HKEY_CLASSES_ROOT, HKCR, in any letter case. False for any other.
bool SplitRootedPath(const std::string& path, HKEY& root, std::string& subkey);

// The long name of a root, as exports and query output show it.
const char* RootName(HKEY root);

}  // namespace regfile
