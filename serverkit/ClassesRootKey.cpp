#include "serverkit/ClassesRootKey.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kKeyPathSize = 1024;
}  // namespace

LONG WriteClassesRootKey(const char* keyPath, const char* subkey, const char* valueText,
                         const char* valueName) {
  char fullPath[kKeyPathSize];
  const int length = subkey != nullptr
                         ? std::snprintf(fullPath, sizeof fullPath, "%s\\%s", keyPath, subkey)
                         : std::snprintf(fullPath, sizeof fullPath, "%s", keyPath);
  // A cut path would name some other key.
  if (length < 0 || static_cast<size_t>(length) >= sizeof fullPath)
    return ERROR_FILENAME_EXCED_RANGE;

  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_CLASSES_ROOT, fullPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  if (valueText != nullptr) {
    status = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(valueText),
                            static_cast<DWORD>(std::strlen(valueText) + 1));
  }
  RegCloseKey(key);
  return status;
}
