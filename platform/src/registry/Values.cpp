// The registry's value functions over the store: set, query, enumerate, delete. Every call
// is one transaction; results are copied to the caller's buffers after the store's lock is
// released.
#include <orvane/platform/registry.h>

#include <cstring>

#include "RegistryCall.h"
#include "RegistryName.h"

using namespace orvane_registry;

namespace {

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies value data; string data stored without its terminator gets one after the data
// when the buffer has room (not counted in the size), so a caller's string is terminated.
LONG CopyData(const SValue& value, LPBYTE data, LPDWORD size) {
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(value.data.size());
  if (data != nullptr) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    if (needed) std::memcpy(data, value.data.data(), needed);
    if (IsStringType(value.type)) {
      const DWORD terminators = value.type == REG_MULTI_SZ ? 2 : 1;
      DWORD have = 0;
      while (have < terminators && have < needed && data[needed - 1 - have] == 0) ++have;
      for (DWORD at = needed; have < terminators && at < *size; ++at, ++have) data[at] = 0;
    }
  }
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

WINBASEAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  std::string name;
  LONG rc = CheckValueName(lpValueName, name);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  return Store().Write([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_SET_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().SetValue(ref.keyId, name, dwType, lpData, cbData);
  });
}

WINBASEAPI LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  std::string name;
  LONG rc = CheckValueName(lpValueName, name);
  if (rc != ERROR_SUCCESS) return rc;
  SValue value;
  rc = Store().Read([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_QUERY_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().GetValue(ref.keyId, FoldName(name), value);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = value.type;
  return CopyData(value, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                     LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                     LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  SValue value;
  const LONG rc = Store().Read([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_QUERY_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().ValueAt(ref.keyId, dwIndex, value);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (value.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
  CopyName(value.name, lpValueName);
  *lpcchValueName = static_cast<DWORD>(value.name.size());
  if (lpType) *lpType = value.type;
  return CopyData(value, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::string name;
  const LONG rc = CheckValueName(lpValueName, name);
  if (rc != ERROR_SUCCESS) return rc;
  return Store().Write([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_SET_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().DeleteValue(ref.keyId, FoldName(name));
  });
}
