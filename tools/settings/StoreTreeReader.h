// Parts of the store read into a CKeyNode tree, through the registry functions. Callers
// that read several parts take a read snapshot around them, so that the parts agree.
#pragma once

#include <orvane/platform/registry.h>

#include <string>

#include "SettingsTree.h"

namespace toolsettings {

// The subkeys and values of root\path, and everything below, into node (which keeps its
// name), one key at a time, however deep. ERROR_FILE_NOT_FOUND when the key does not exist;
// ERROR_INVALID_PARAMETER, with its path in tooDeep, for a key more than 512 levels below
// root, which no key path names; other Win32 codes as the store gives them.
LONG ReadKeyTree(HKEY root, const std::string& path, CKeyNode& node, std::string& tooDeep);

// The names of the subkeys of root\path, as empty nodes below node.
LONG ReadSubkeyNames(HKEY root, const std::string& path, CKeyNode& node);

// Orvane's settings and what lies near them, as CheckTree and ModelLoad take them, into hklm
// (HKEY_LOCAL_MACHINE): the names of the subkeys of Software, and in full each of them
// spelt like Vantrel. The caller takes the snapshot. tooDeep as for ReadKeyTree.
LONG ReadSettingsArea(CKeyNode& hklm, std::string& tooDeep);

}  // namespace toolsettings
