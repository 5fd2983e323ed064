// The registry's key functions over the store: open, create, enumerate, delete. Every call
// is one transaction; results are copied to the caller's buffers after the store's lock is
// released.
#include <orvane/platform/registry.h>

#include <string>
#include <vector>

#include "BootId.h"
#include "RegistryCall.h"
#include "RegistryName.h"
#include "RegistryWatch.h"

using namespace orvane_registry;

namespace {

constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kMaximumAllowed = 0x02000000u;

DWORD GrantedAccess(REGSAM desired) {
  DWORD granted = desired & KEY_ALL_ACCESS;
  if (desired & (kGenericAll | kMaximumAllowed)) granted |= KEY_ALL_ACCESS;
  if (desired & kGenericRead) granted |= KEY_READ;
  if (desired & kGenericWrite) granted |= KEY_WRITE;
  return granted;
}

enum class EWalk { kOpen, kCreate, kCreateVolatile };

// Walks names below the parent's key. With a create, missing keys are made where access
// (the parent handle's) allows it and no deeper than the tree's limit; created tells whether
// the last one was. Below a volatile key only volatile keys can be made, as on Windows.
LONG WalkPath(const SKeyRef& parent, const std::vector<std::string>& names, EWalk walk,
              int64_t& key, bool& created) {
  key = parent.keyId;
  created = false;
  for (size_t at = 0; at < names.size(); ++at) {
    const std::string& name = names[at];
    int64_t child = 0;
    LONG rc = Store().FindChild(key, FoldName(name), child);
    if (rc == ERROR_FILE_NOT_FOUND && walk != EWalk::kOpen) {
      if (!(parent.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      if (parent.depth + at + 1 > kMaxPathDepth) return ERROR_INVALID_PARAMETER;
      const bool isVolatile = walk == EWalk::kCreateVolatile;
      if (!isVolatile && !created) {
        bool parentVolatile = false;
        rc = Store().IsVolatile(key, parentVolatile);
        if (rc != ERROR_SUCCESS) return rc;
        if (parentVolatile) return ERROR_CHILD_MUST_BE_VOLATILE;
      }
      rc = Store().CreateChild(key, name, isVolatile, child);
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

// Opens (or creates) the path below handle; fills ref for a new handle.
LONG OpenPath(HKEY handle, const std::vector<std::string>& names, EWalk walk, SKeyRef& out,
              bool& created) {
  SKeyRef parent;
  LONG rc = ResolveKey(handle, 0, parent);
  if (rc != ERROR_SUCCESS) return rc;
  int64_t key = 0;
  rc = WalkPath(parent, names, walk, key, created);
  out.storeInstance = Store().InstanceId();
  out.keyId = key;
  out.depth = parent.depth + static_cast<uint32_t>(names.size());
  return rc;
}

// RegDeleteTreeA's walk.
constexpr DWORD kKeyNameSize = 256;      // key names are at most 255 characters
constexpr DWORD kValueNameSize = 16384;  // value names at most 16383

// Deletes every key below top, leaf first. The way down is kept on the heap, not the
// stack, so a tree of any depth is deleted. Always index 0: each deletion that succeeds
// removes the entry it was given.
LONG DeleteSubkeys(HKEY top) {
  struct SOpenKey {
    HKEY key;
    std::string name;  // in the key above it
  };
  std::vector<SOpenKey> down;
  LONG rc;
  for (;;) {
    const HKEY current = down.empty() ? top : down.back().key;
    char child[kKeyNameSize];
    DWORD childSize = kKeyNameSize;
    rc = RegEnumKeyExA(current, 0, child, &childSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) {
      HKEY opened = nullptr;
      rc = RegOpenKeyExA(current, child, 0, KEY_ALL_ACCESS, &opened);
      if (rc != ERROR_SUCCESS) break;
      down.push_back({opened, std::string(child, childSize)});
      continue;
    }
    if (rc != ERROR_NO_MORE_ITEMS || down.empty()) break;
    const SOpenKey leaf = down.back();
    down.pop_back();
    RegCloseKey(leaf.key);
    rc = RegDeleteKeyA(down.empty() ? top : down.back().key, leaf.name.c_str());
    if (rc != ERROR_SUCCESS) break;
  }
  for (const SOpenKey& open : down) RegCloseKey(open.key);
  return rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc;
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

WINBASEAPI LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions,
                                       REGSAM samDesired, SECURITY_ATTRIBUTES*, PHKEY phkResult,
                                       LPDWORD lpdwDisposition) {
  // Windows' codes, odd as the first one is.
  if (phkResult == nullptr) return ERROR_BADKEY;
  if (hKey == nullptr) return ERROR_INVALID_HANDLE;
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  const bool isVolatile = (dwOptions & REG_OPTION_VOLATILE) != 0;
  // Without the boot's id a volatile key would outlive a restart: refused rather than kept.
  if (isVolatile && BootId().empty()) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string> names;
  LONG rc = SplitKeyPath(lpSubKey, CRegistryHandleTable::IsClassesRoot(hKey), names);
  if (rc != ERROR_SUCCESS) return rc;
  SKeyRef ref;
  bool created = false;
  // Opening an existing key only reads, so it also works on a store we may not write.
  rc = Store().Read([&]() -> LONG { return OpenPath(hKey, names, EWalk::kOpen, ref, created); });
  const EWalk walk = isVolatile ? EWalk::kCreateVolatile : EWalk::kCreate;
  if (rc == ERROR_FILE_NOT_FOUND)
    rc = Store().Write([&]() -> LONG { return OpenPath(hKey, names, walk, ref, created); });
  if (rc != ERROR_SUCCESS) return rc;
  ref.access = GrantedAccess(samDesired);
  *phkResult = AddHandle(ref);
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired,
                                     PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  if (hKey == nullptr) return ERROR_INVALID_HANDLE;
  *phkResult = nullptr;
  std::vector<std::string> names;
  const bool classesRoot = CRegistryHandleTable::IsClassesRoot(hKey);
  LONG rc = SplitKeyPath(lpSubKey, classesRoot, names);
  if (rc != ERROR_SUCCESS) return rc;
  // Windows answers HKEY_CLASSES_ROOT itself, not a new handle to it.
  if (classesRoot && names.empty()) {
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  SKeyRef ref;
  bool created = false;
  rc = Store().Read([&]() -> LONG { return OpenPath(hKey, names, EWalk::kOpen, ref, created); });
  if (rc != ERROR_SUCCESS) return rc;
  ref.access = GrantedAccess(samDesired);
  *phkResult = AddHandle(ref);
  return ERROR_SUCCESS;
}

WINBASEAPI LONG WINAPI RegCloseKey(HKEY hKey) {
  return Store().Locked([&]() -> LONG {
    const LONG rc = Store().Handles().Remove(hKey);
    CRegistryWatch* watch = CRegistryWatch::Existing();
    if (rc == ERROR_SUCCESS && watch != nullptr) watch->HandleClosed(hKey);
    return rc;
  });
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
  CopyName(name, lpName);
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

WINBASEAPI LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  const LONG rc = SplitKeyPath(lpSubKey, CRegistryHandleTable::IsClassesRoot(hKey), names);
  if (rc != ERROR_SUCCESS) return rc;
  return Store().Write([&]() -> LONG {
    SKeyRef ref;
    bool created = false;
    LONG walked = OpenPath(hKey, names, EWalk::kOpen, ref, created);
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

// RegDeleteTreeA over the other registry functions: a tree is deleted leaf first, so each
// RegDeleteKeyA finds its key without subkeys. An empty subkey is the key itself, as null is.
WINBASEAPI LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  const bool itself = lpSubKey == nullptr || *lpSubKey == '\0';
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_ALL_ACCESS, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = DeleteSubkeys(key);
  if (rc == ERROR_SUCCESS && itself) rc = DeleteValues(key);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || itself) return rc;
  return RegDeleteKeyA(hKey, lpSubKey);
}
