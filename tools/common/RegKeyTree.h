// A key's subkeys and values, read whole through the registry functions.
#pragma once

#include <orvane/platform/registry.h>

#include <string>
#include <vector>

namespace regtool {

struct SValueData {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Win32 codes throughout; ERROR_SUCCESS when the whole job was done.
LONG ListSubkeys(HKEY key, std::vector<std::string>& names);
LONG ListValues(HKEY key, std::vector<SValueData>& values);
LONG ReadValue(HKEY key, const std::string& name, SValueData& value);

}  // namespace regtool
