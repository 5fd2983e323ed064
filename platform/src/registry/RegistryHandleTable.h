// The open HKEYs of the process. Not locked itself: the store's lock guards it.
#pragma once

#include <orvane/platform/registry.h>

#include <cstdint>
#include <unordered_map>

namespace orvane_registry {

// Key ids of the keys every store has from its creation.
constexpr int64_t kMachineRootId = 1;
constexpr int64_t kSoftwareId = 2;
constexpr int64_t kClassesRootId = 3;

struct SKeyRef {
  // Identity of the store the key lives in; 0 for a predefined key, which follows whichever
  // store is open, as HKEY_LOCAL_MACHINE does on Windows.
  uint64_t storeInstance = 0;
  int64_t keyId = 0;
  DWORD access = 0;
  // Names between HKEY_LOCAL_MACHINE and the key, for the tree's depth limit.
  uint32_t depth = 0;
};

class CRegistryHandleTable {
 public:
  // Windows looks only at the low 32 bits of a predefined key, so a handle kept in a DWORD
  // (zero-extended) or with any upper half is the same key.
  static bool IsPredefined(HKEY handle);
  static bool IsClassesRoot(HKEY handle);

  HKEY Add(const SKeyRef& ref);
  // ERROR_INVALID_HANDLE for a handle that was never returned or is closed.
  LONG Lookup(HKEY handle, SKeyRef& ref) const;
  LONG Remove(HKEY handle);

 private:
  // Handle values are never reused, so a stale handle cannot reach another key; none has
  // low 32 bits that read as a predefined key.
  uintptr_t m_next = 0x1000;
  std::unordered_map<uintptr_t, SKeyRef> m_keys;
};

}  // namespace orvane_registry
