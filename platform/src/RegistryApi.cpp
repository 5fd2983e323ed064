// The Win32 registry functions over the store. Every call is one transaction; results are
// copied to the caller's buffers after the store's lock is released.
#include <orvane/platform/registry.h>

#include <cstring>

#include "RegistryName.h"
#include "RegistryStore.h"

using namespace orvane_registry;

namespace {

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kMaximumAllowed = 0x02000000u;

CRegistryStore& Store() { return CRegistryStore::Instance(); }

DWORD GrantedAccess(REGSAM desired) {
  DWORD granted = desired & KEY_ALL_ACCESS;
  if (desired & (kGenericAll | kMaximumAllowed)) granted |= KEY_ALL_ACCESS;
  if (desired & kGenericRead) granted |= KEY_READ;
  if (desired & kGenericWrite) granted |= KEY_WRITE;
  return granted;
}

bool IsStringType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Inside a transaction: the handle's key, which must still exist in the open store.
LONG ResolveKey(HKEY handle, DWORD needed, SKeyRef& ref) {
  LONG rc = Store().Handles().Lookup(handle, ref);
  if (rc != ERROR_SUCCESS) return rc;
  if ((ref.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (ref.storeInstance != 0 && ref.storeInstance != Store().InstanceId()) return ERROR_KEY_DELETED;
  bool exists = false;
  rc = Store().KeyExists(ref.keyId, exists);
  if (rc != ERROR_SUCCESS) return rc;
  return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Walks names below key. With create, missing keys are made where access (the parent
// handle's) allows it; created tells whether the last one was.
LONG WalkPath(int64_t& key, const std::vector<std::string>& names, bool create, DWORD access,
              bool& created) {
  created = false;
  for (const std::string& name : names) {
    int64_t child = 0;
    LONG rc = Store().FindChild(key, FoldName(name), child);
    if (rc == ERROR_FILE_NOT_FOUND && create) {
      if (!(access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      rc = Store().CreateChild(key, name, child);
      created = true;
    } else {
      created = false;
    }
    if (rc != ERROR_SUCCESS) return rc;
    key = child;
  }
  return ERROR_SUCCESS;
}

HKEY AddHandle(const SKeyRef& ref) {
  HKEY handle = nullptr;
  Store().Locked([&]() -> LONG {
    handle = Store().Handles().Add(ref);
    return ERROR_SUCCESS;
  });
  return handle;
}

// Opens (or with create, creates) the path below handle; fills ref for a new handle.
LONG OpenPath(HKEY handle, const std::vector<std::string>& names, bool create, SKeyRef& out,
              bool& created) {
  SKeyRef parent;
  LONG rc = ResolveKey(handle, 0, parent);
  if (rc != ERROR_SUCCESS) return rc;
  int64_t key = parent.keyId;
  rc = WalkPath(key, names, create, parent.access, created);
  out.storeInstance = Store().InstanceId();
  out.keyId = key;
  return rc;
}

void CopyString(const std::string& text, LPSTR buffer) {
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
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

WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD,
                                       REGSAM samDesired, SECURITY_ATTRIBUTES*, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  if (phkResult == nullptr || lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string> names;
  LONG rc = SplitKeyPath(lpSubKey, names);
  if (rc != ERROR_SUCCESS) return rc;
  SKeyRef ref;
  bool created = false;
  // Opening an existing key only reads, so it also works on a store we may not write.
  rc = Store().Read([&]() -> LONG { return OpenPath(hKey, names, false, ref, created); });
  if (rc == ERROR_FILE_NOT_FOUND)
    rc = Store().Write([&]() -> LONG { return OpenPath(hKey, names, true, ref, created); });
  if (rc != ERROR_SUCCESS) return rc;
  ref.access = GrantedAccess(samDesired);
  *phkResult = AddHandle(ref);
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired,
                                     PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string> names;
  LONG rc = SplitKeyPath(lpSubKey, names);
  if (rc != ERROR_SUCCESS) return rc;
  SKeyRef ref;
  bool created = false;
  rc = Store().Read([&]() -> LONG { return OpenPath(hKey, names, false, ref, created); });
  if (rc != ERROR_SUCCESS) return rc;
  ref.access = GrantedAccess(samDesired);
  *phkResult = AddHandle(ref);
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegCloseKey(HKEY hKey) {
  return Store().Locked([&]() -> LONG { return Store().Handles().Remove(hKey); });
}

WINBASEAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData) {
  std::string name;
  LONG rc = CheckValueName(lpValueName, name);
  if (rc != ERROR_SUCCESS) return rc;
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  // Windows stores a short DWORD or QWORD as given; readers then misread it, so refuse it.
  if ((dwType == REG_DWORD && cbData != sizeof(DWORD)) ||
      (dwType == REG_QWORD && cbData != sizeof(ULONGLONG)))
    return ERROR_INVALID_PARAMETER;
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

WINBASEAPI LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                                     LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                                     PFILETIME lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr ||
      (lpClass != nullptr && lpcchClass == nullptr))
    return ERROR_INVALID_PARAMETER;
  std::string name;
  int64_t writeTime = 0;
  const LONG rc = Store().Read([&]() -> LONG {
    SKeyRef ref;
    const LONG resolved = ResolveKey(hKey, KEY_ENUMERATE_SUB_KEYS, ref);
    if (resolved != ERROR_SUCCESS) return resolved;
    return Store().ChildAt(ref.keyId, dwIndex, name, writeTime);
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (name.size() + 1 > *lpcchName || (lpClass != nullptr && *lpcchClass < 1))
    return ERROR_MORE_DATA;
  CopyString(name, lpName);
  *lpcchName = static_cast<DWORD>(name.size());
  if (lpClass != nullptr) {  // keys have no class strings here
    lpClass[0] = '\0';
    *lpcchClass = 0;
  }
  if (lpftLastWriteTime) {
    lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(writeTime);
    lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(writeTime) >> 32);
  }
  return ERROR_SUCCESS;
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
  CopyString(value.name, lpValueName);
  *lpcchValueName = static_cast<DWORD>(value.name.size());
  if (lpType) *lpType = value.type;
  return CopyData(value, lpData, lpcbData);
}

WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  const LONG rc = SplitKeyPath(lpSubKey, names);
  if (rc != ERROR_SUCCESS) return rc;
  return Store().Write([&]() -> LONG {
    SKeyRef ref;
    bool created = false;
    LONG walked = OpenPath(hKey, names, false, ref, created);
    if (walked != ERROR_SUCCESS) return walked;
    // The predefined keys and the keys they stand on stay, as on Windows.
    if (ref.keyId == kMachineRootId || ref.keyId == kSoftwareId || ref.keyId == kClassesRootId)
      return ERROR_ACCESS_DENIED;
    bool hasChildren = false;
    walked = Store().HasChildren(ref.keyId, hasChildren);
    if (walked != ERROR_SUCCESS) return walked;
    if (hasChildren) return ERROR_ACCESS_DENIED;
    return Store().DeleteKey(ref.keyId);
  });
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
