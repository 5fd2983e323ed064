// The registry write self-registration is made of; it returns a Win32 code.
#pragma once

#include <orvane/platform/windows.h>

// Creates HKEY_CLASSES_ROOT\keyPath[\subkey] with its parents and, when valueText is given,
// sets the REG_SZ value valueName (null: the default value) to it.
LONG WriteClassesRootKey(const char* keyPath, const char* subkey, const char* valueText,
                         const char* valueName);
