#include "StoreTreeReader.h"

#include <vector>

#include "logregistry/SettingNames.h"

#include "NearestName.h"
#include "RegKey.h"
#include "RegKeyTree.h"

namespace toolsettings {

namespace {

// Windows' limit on a key path: no key lies deeper.
constexpr size_t kMaxDepth = 512;

LONG ReadBelow(HKEY key, CKeyNode& node, size_t depth) {
  std::vector<regtool::SValueData> values;
  std::vector<std::string> names;
  LONG rc = regtool::ListValues(key, values);
  if (rc == ERROR_SUCCESS) rc = regtool::ListSubkeys(key, names);
  if (rc != ERROR_SUCCESS) return rc;
  for (const regtool::SValueData& value : values)
    node.SetValue({value.name, value.type, value.data});
  if (depth >= kMaxDepth) return ERROR_SUCCESS;
  for (const std::string& name : names) {
    regtool::CRegKey subkey;
    rc = RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, subkey.Out());
    if (rc == ERROR_FILE_NOT_FOUND) continue;  // deleted meanwhile
    if (rc == ERROR_SUCCESS) rc = ReadBelow(subkey.Get(), node.AddSubkey(name), depth + 1);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

}  // namespace

LONG ReadKeyTree(HKEY root, const std::string& path, CKeyNode& node) {
  regtool::CRegKey key;
  const LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Out());
  if (rc != ERROR_SUCCESS) return rc;
  return ReadBelow(key.Get(), node, SplitKeyPath(path).size());
}

LONG ReadSubkeyNames(HKEY root, const std::string& path, CKeyNode& node) {
  regtool::CRegKey key;
  LONG rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Out());
  std::vector<std::string> names;
  if (rc == ERROR_SUCCESS) rc = regtool::ListSubkeys(key.Get(), names);
  for (const std::string& name : names) node.AddSubkey(name);
  return rc;
}

LONG ReadSettingsArea(CKeyNode& hklm) {
  const std::vector<std::string> path = SplitKeyPath(kSettingsRootPath);
  CKeyNode& software = hklm.AddSubkey(path[0]);
  LONG rc = ReadSubkeyNames(HKEY_LOCAL_MACHINE, path[0], software);
  for (const auto& vendor : software.Subkeys()) {
    if (rc != ERROR_SUCCESS) break;
    if (!SameName(vendor->Name(), path[1]) && NearestName(vendor->Name(), {path[1]}).empty())
      continue;
    rc = ReadKeyTree(HKEY_LOCAL_MACHINE, path[0] + "\\" + vendor->Name(), *vendor);
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;  // deleted meanwhile
  }
  return rc;
}

}  // namespace toolsettings
