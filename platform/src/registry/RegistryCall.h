// What every registry function does first: reach the store and resolve its handle.
#pragma once

#include <cstring>
#include <string>

#include "RegistryStore.h"

namespace orvane_registry {

inline CRegistryStore& Store() { return CRegistryStore::Instance(); }

// Inside a transaction: the handle's key, which must still exist in the open store.
inline LONG ResolveKey(HKEY handle, DWORD needed, SKeyRef& ref) {
  LONG rc = Store().Handles().Lookup(handle, ref);
  if (rc != ERROR_SUCCESS) return rc;
  if ((ref.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (ref.storeInstance != 0 && ref.storeInstance != Store().InstanceId()) return ERROR_KEY_DELETED;
  bool exists = false;
  rc = Store().KeyExists(ref.keyId, exists);
  if (rc != ERROR_SUCCESS) return rc;
  return exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Copies a name the caller's buffer has been checked to hold, with its terminator.
inline void CopyName(const std::string& name, LPSTR buffer) {
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
}

}  // namespace orvane_registry
