#include "RegistryHandleTable.h"

namespace orvane_registry {

namespace {

// Predefined keys carry every right: access checks apply to opened handles only.
constexpr DWORD kAllAccess = KEY_ALL_ACCESS;
// Windows reserves these low halves for its predefined keys (HKEY_CLASSES_ROOT upwards).
constexpr uint32_t kPredefinedMask = 0xF0000000u;
constexpr uint32_t kPredefinedBase = 0x80000000u;

uint32_t LowHalf(HKEY handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

bool Predefined(HKEY handle, SKeyRef& ref) {
  if (LowHalf(handle) == LowHalf(HKEY_LOCAL_MACHINE)) {
    ref = SKeyRef{0, kMachineRootId, kAllAccess, 0};
    return true;
  }
  if (LowHalf(handle) == LowHalf(HKEY_CLASSES_ROOT)) {
    ref = SKeyRef{0, kClassesRootId, kAllAccess, 2};  // HKLM\Software\Classes
    return true;
  }
  return false;
}

}  // namespace

bool CRegistryHandleTable::IsPredefined(HKEY handle) {
  SKeyRef unused;
  return Predefined(handle, unused);
}

bool CRegistryHandleTable::IsClassesRoot(HKEY handle) {
  return LowHalf(handle) == LowHalf(HKEY_CLASSES_ROOT);
}

HKEY CRegistryHandleTable::Add(const SKeyRef& ref) {
  if ((static_cast<uint32_t>(m_next) & kPredefinedMask) == kPredefinedBase)
    m_next = (m_next | 0xFFFFFFFFu) + 1 + 0x1000;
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
  if (IsPredefined(handle)) return ERROR_SUCCESS;
  return m_keys.erase(reinterpret_cast<uintptr_t>(handle)) == 1 ? ERROR_SUCCESS
                                                                : ERROR_INVALID_HANDLE;
}

}  // namespace orvane_registry
