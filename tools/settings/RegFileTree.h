// What importing a .reg file's operations into an empty store would make, as a tree, so
// that a file can be checked, or compared with the store, before it is applied.
#pragma once

#include <string>
#include <vector>

#include "RegFileParser.h"
#include "SettingsTree.h"

namespace toolsettings {

// Reads and parses a .reg file, its REGEDIT4 text in codePage (0: the default, Windows-1252);
// false with "FILE: ..." or "FILE:LINE: ..." otherwise, as for a key more than 512 levels
// below its root, which the store would refuse. warnings, when given, gets the parser's, as
// "FILE:LINE: ...".
bool LoadRegFile(const std::string& path, std::vector<regfile::SRegOperation>& operations,
                 std::string& problem, std::vector<std::string>* warnings = nullptr,
                 unsigned codePage = 0);

// hklm stands for HKEY_LOCAL_MACHINE; keys of HKEY_CLASSES_ROOT land below its
// Software\Classes, where the store keeps them. Each key and value keeps the line that
// named it first.
void BuildFileTree(const std::vector<regfile::SRegOperation>& operations, CKeyNode& hklm);

// The operation's key below HKEY_LOCAL_MACHINE.
std::string MachinePath(const regfile::SRegOperation& operation);

}  // namespace toolsettings
