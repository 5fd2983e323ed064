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

// Copies value data into a buffer of capacity bytes (the caller's size, read before any
// out-parameter was written: lpType and lpcbData may be one DWORD). String data stored
// without its terminator gets one after the data when the buffer has room (not counted in
// the size), so a caller's string is terminated. The size is reported either way.
LONG CopyData(const SValue& value, LPBYTE data, DWORD capacity, LPDWORD size) {
  const DWORD needed = static_cast<DWORD>(value.data.size());
  LONG rc = ERROR_SUCCESS;
  if (data != nullptr && capacity < needed) {
    rc = ERROR_MORE_DATA;
  } else if (data != nullptr) {
    if (needed) std::memcpy(data, value.data.data(), needed);
    if (IsStringType(value.type)) {
      const DWORD terminators = value.type == REG_MULTI_SZ ? 2 : 1;
      DWORD have = 0;
      while (have < terminators && have < needed && data[needed - 1 - have] == 0) ++have;
      for (DWORD at = needed; have < terminators && at < capacity; ++at, ++have) data[at] = 0;
    }
  }
  if (size) *size = needed;
  return rc;
}

}  // namespace

WINBASEAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  std::string name;
  LONG rc = CheckValueName(lpValueName, name);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  // A size of strlen(s), the common slip, stores the terminator that follows, as Windows
  // does: it looks at the one byte after the given size.
  if (IsStringType(dwType) && cbData > 0 && lpData[cbData - 1] != 0 && lpData[cbData] == 0)
    ++cbData;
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
  const DWORD capacity = lpcbData ? *lpcbData : 0;
  SValue value;
  rc = Store().Read([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_QUERY_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().GetValue(ref.keyId, FoldName(name), value);
  });
  if (rc == ERROR_FILE_NOT_FOUND && lpData == nullptr && lpcbData != nullptr) *lpcbData = 0;
  if (rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = value.type;
  return CopyData(value, lpData, capacity, lpcbData);
}

// On ERROR_MORE_DATA for the name, the name and its count are left as they were, and the
// type, the data size and, when it fits, the data are still reported, as Windows fills them;
// on ERROR_MORE_DATA for the data, the name and its count are left as they were too.
WINBASEAPI LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName,
                                     LPDWORD lpcchValueName, LPDWORD lpReserved, LPDWORD lpType,
                                     LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr))
    return ERROR_INVALID_PARAMETER;
  const DWORD capacity = lpcbData ? *lpcbData : 0;
  SValue value;
  const LONG rc = Store().Read([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_QUERY_VALUE, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().ValueAt(ref.keyId, dwIndex, value);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (lpType) *lpType = value.type;
  const bool nameFits = value.name.size() + 1 <= *lpcchValueName;
  const LONG copied = CopyData(value, lpData, capacity, lpcbData);
  if (!nameFits || copied != ERROR_SUCCESS) return ERROR_MORE_DATA;
  CopyName(value.name, lpValueName);
  *lpcchValueName = static_cast<DWORD>(value.name.size());
  return ERROR_SUCCESS;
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
