// A machine's settings from the fleet's records: the settings of its scopes, each laid over
// the ones before it (a value of a later scope replaces one of the same name, keys add up),
// then the temporary levels of its scopes written in as TemporaryLogLevel and
// TemporaryLogLevelUntil, a later scope's raise of the same target replacing an earlier one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FleetLayout.h"
#include "SettingsTree.h"

namespace fleet {

struct SMergeResult {
  bool anySettings = false;        // some scope has settings: the machine's tree is the fleet's
  std::vector<std::string> notes;  // raises that had nowhere to go
};

// records: key -> value, for the keys below the layout's scopes prefix. hklm receives the
// merged tree (HKEY_LOCAL_MACHINE). False with a problem when a scope's settings or a raise
// is refused: then nothing of it is to be applied.
bool MergeScopes(const std::map<std::string, std::string>& records, const CFleetLayout& layout,
                 const std::vector<std::string>& scopes, toolsettings::CKeyNode& hklm,
                 SMergeResult& result, std::string& problem);

// Lays from over into: values of from replace those of the same name, subkeys merge.
void OverlayTree(toolsettings::CKeyNode& into, const toolsettings::CKeyNode& from);

}  // namespace fleet
