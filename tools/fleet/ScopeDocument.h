// A scope's settings as etcd keeps them: a .reg document (UTF-8) of Orvane's settings root
// and what lies below it, and nothing else. Publishers write it from a checked file; a
// follower reads it back and refuses a document that names any other key.
#pragma once

#include <string>
#include <vector>

#include "RegFileParser.h"
#include "SettingsTree.h"

namespace fleet {

// False with "SOURCE:LINE: ..." for an operation outside the settings root (a key above it,
// without values, only leads to it), or when no operation names the root.
bool OnlySettingsRoot(const std::vector<regfile::SRegOperation>& operations,
                      const std::string& source, std::string& problem);

// Reads a document into hklm (HKEY_LOCAL_MACHINE) after the checks of OnlySettingsRoot.
bool ReadScopeDocument(const std::string& text, toolsettings::CKeyNode& hklm, std::string& problem);

// The document of the settings root's tree root (below HKEY_LOCAL_MACHINE at path).
bool WriteScopeDocument(const toolsettings::CKeyNode& root, const std::string& path,
                        std::string& text, std::string& problem);

}  // namespace fleet
