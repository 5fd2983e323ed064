// The registry writes and deletions self-registration is made of. All return Win32 codes.
#pragma once

#include <orvane/platform/windows.h>

// Creates HKEY_CLASSES_ROOT\keyPath[\subkey] with its parents and, when valueText is given,
// sets the REG_SZ value valueName (null: the default value) to it.
LONG WriteClassesRootKey(const char* keyPath, const char* subkey, const char* valueText,
                         const char* valueName);

// Deletes parent\subkey with everything below it. The first child that cannot be deleted
// stops the deletion, leaving the rest in place.
LONG DeleteKeyTree(HKEY parent, const char* subkey);
