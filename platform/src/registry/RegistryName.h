// Key and value names of the store: validation, case folding and path splitting.
#pragma once

#include <orvane/platform/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace orvane_registry {

// Windows' limits: 255 characters for a key name, 16383 for a value name.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Windows' depth limit of the tree, applied to one path.
constexpr size_t kMaxPathDepth = 512;

// Names compare case-insensitively by ASCII upper-casing; bytes above 0x7F compare exactly.
// Upper case (not lower) so that enumeration sorts "_x" after "a", as Windows does.
std::string FoldName(std::string_view name);

// Splits a subkey path into key names. A null or empty path yields no names (the key
// itself); trailing backslashes are ignored, as Windows does. A leading backslash gives
// ERROR_BAD_PATHNAME, unless leadingAllowed (below HKEY_CLASSES_ROOT, where Windows skips
// one); an empty name between two backslashes ERROR_BADKEY; a name longer than 255
// characters, or a path of more than 512 names, ERROR_INVALID_PARAMETER.
LONG SplitKeyPath(const char* path, bool leadingAllowed, std::vector<std::string>& names);

// A value name: null or empty is the default value; longer than 16383: ERROR_INVALID_PARAMETER.
LONG CheckValueName(const char* name, std::string& out);

}  // namespace orvane_registry
