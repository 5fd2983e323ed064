#include "RegistryHandleTable.h"

namespace orvane_registry {

namespace {
// Predefined keys carry every right: access checks apply to opened handles only.
constexpr DWORD kAllAccess = KEY_ALL_ACCESS;

bool Predefined(HKEY handle, SKeyRef& ref) {
  if (handle == HKEY_LOCAL_MACHINE) {
    ref = SKeyRef{0, kMachineRootId, kAllAccess};
    return true;
  }
  if (handle == HKEY_CLASSES_ROOT) {
    ref = SKeyRef{0, kClassesRootId, kAllAccess};
    return true;
  }
  return false;
}
}  // namespace

HKEY CRegistryHandleTable::Add(const SKeyRef& ref) {
  const uintptr_t value = m_next;
  m_next += 4;
  m_keys.emplace(value, ref);
  return reinterpret_cast<HKEY>(value);
}

LONG CRegistryHandleTable::Lookup(HKEY handle, SKeyRef& ref) const {
  if (Predefined(handle, ref)) return ERROR_SUCCESS;
  const auto it = m_keys.find(reinterpret_cast<uintptr_t>(handle));
  if (it == m_keys.end()) return ERROR_INVALID_HANDLE;
  ref = it->second;
  return ERROR_SUCCESS;
}

LONG CRegistryHandleTable::Remove(HKEY handle) {
  SKeyRef unused;
  if (Predefined(handle, unused)) return ERROR_SUCCESS;
  return m_keys.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? ERROR_SUCCESS
                                                                : ERROR_INVALID_HANDLE;
}

}  // namespace orvane_registry
