#include "StoreTreeReader.h"

#include <vector>

#include "logregistry/SettingNames.h"

#include "KeyTreeWalk.h"
#include "NearestName.h"
#include "RegKey.h"
#include "RegKeyTree.h"

namespace toolsettings {

LONG ReadKeyTree(HKEY root, const std::string& path, CKeyNode& node, std::string& tooDeep) {
  regtool::CRegKey key;
  const LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Out());
  if (rc != ERROR_SUCCESS) return rc;
  const size_t above = SplitKeyPath(path).size();
  // The node of each key on the way down from path, the key being read last.
  std::vector<CKeyNode*> down;
  return regtool::WalkKeyTree(
      key.Get(), path, [&](HKEY at, const std::string& atPath, size_t depth) -> LONG {
        if (above + depth > regtool::kMaxKeyDepth) {
          tooDeep = atPath;
          return ERROR_INVALID_PARAMETER;
        }
        down.resize(depth);
        CKeyNode& here =
            depth == 0 ? node : down.back()->AddSubkey(atPath.substr(atPath.rfind('\\') + 1));
        down.push_back(&here);
        std::vector<regtool::SValueData> values;
        const LONG listed = regtool::ListValues(at, values);
        for (const regtool::SValueData& value : values)
          here.SetValue({value.name, value.type, value.data});
        return listed;
      });
}

LONG ReadSubkeyNames(HKEY root, const std::string& path, CKeyNode& node) {
  regtool::CRegKey key;
  LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Out());
  std::vector<std::string> names;
  if (rc == ERROR_SUCCESS) rc = regtool::ListSubkeys(key.Get(), names);
  for (const std::string& name : names) node.AddSubkey(name);
  return rc;
}

LONG ReadSettingsArea(CKeyNode& hklm, std::string& tooDeep) {
  const std::vector<std::string> path = SplitKeyPath(kSettingsRootPath);
  CKeyNode& software = hklm.AddSubkey(path[0]);
  LONG rc = ReadSubkeyNames(HKEY_LOCAL_MACHINE, path[0], software);
  for (const auto& vendor : software.Subkeys()) {
    if (rc != ERROR_SUCCESS) break;
    if (!SameName(vendor->Name(), path[1]) && NearestName(vendor->Name(), {path[1]}).empty())
      continue;
    rc = ReadKeyTree(HKEY_LOCAL_MACHINE, path[0] + "\\" + vendor->Name(), *vendor, tooDeep);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;  // deleted meanwhile
  }
  return rc;
}

}  // namespace toolsettings
