// RegDeleteTreeA over the other registry functions: a tree is deleted leaf first, so each
// RegDeleteKeyA finds its key without subkeys.
#include <orvane/platform/registry.h>

namespace {

constexpr DWORD kKeyNameSize = 256;      // key names are at most 255 characters
constexpr DWORD kValueNameSize = 16384;  // value names at most 16383

// Always index 0: each deletion that succeeds removes the entry it was given.
LONG DeleteSubkeys(HKEY key) {
  for (;;) {
    char child[kKeyNameSize];
    DWORD childSize = kKeyNameSize;
    const LONG rc = RegEnumKeyExA(key, 0, child, &childSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    const LONG deleted = RegDeleteTreeA(key, child);
    if (deleted != ERROR_SUCCESS) return deleted;
  }
}

LONG DeleteValues(HKEY key) {
  char name[kValueNameSize];
  for (;;) {
    DWORD nameSize = kValueNameSize;
    const LONG rc = RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    const LONG deleted = RegDeleteValueA(key, name);
    if (deleted != ERROR_SUCCESS) return deleted;
  }
}

}  // namespace

WINBASEAPI LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = DeleteSubkeys(key);
  if (rc == ERROR_SUCCESS && lpSubKey == nullptr) rc = DeleteValues(key);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || lpSubKey == nullptr) return rc;
  return RegDeleteKeyA(hKey, lpSubKey);
}
