#include "KernelObjects.h"

using namespace orvane::kernel;

WINBASEAPI DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
  if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Taking several auto-reset objects at once, all or none, needs a lock this layer does not
  // have; nothing here waits for all.
  if (bWaitAll) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  // The references keep every object alive through the wait, as WaitForSingleObject does.
  ObjectRef objects[MAXIMUM_WAIT_OBJECTS];
  WaitableObject* raw[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < nCount; ++i) {
    for (DWORD j = 0; j < i; ++j) {
      if (lpHandles[j] == lpHandles[i]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
      }
    }
    objects[i] = LookupHandle(lpHandles[i]);
    if (!objects[i]) return WAIT_FAILED;
    raw[i] = objects[i].get();
  }
  return WaitableObject::WaitForAny(raw, nCount, dwMilliseconds);
}
