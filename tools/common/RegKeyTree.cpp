#include "RegKeyTree.h"

namespace regtool {

LONG ListSubkeys(HKEY key, std::vector<std::string>& names) {
  names.clear();
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    names.emplace_back(name, length);
  }
}

LONG ListValues(HKEY key, std::vector<SValueData>& values) {
  values.clear();
  std::string name(16384, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    LONG rc = RegEnumValueA(key, index, &name[0], &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    SValueData value;
    rc = ReadValue(key, name.substr(0, length), value);
    if (rc != ERROR_SUCCESS) return rc;
    values.push_back(value);
  }
}

LONG ReadValue(HKEY key, const std::string& name, SValueData& value) {
  value.name = name;
  for (;;) {
    DWORD size = 0;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    value.data.assign(size, '\0');
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                          reinterpret_cast<BYTE*>(&value.data[0]), &size);
    if (rc == ERROR_MORE_DATA) continue;  // grown in between: ask again
    if (rc != ERROR_SUCCESS) return rc;
    value.data.resize(size);
    return ERROR_SUCCESS;
  }
}

}  // namespace regtool
