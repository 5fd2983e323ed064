#include "KernelObjects.h"

using namespace orvane::kernel;

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // The reference taken here keeps the object alive through the wait, even if its last
  // handle is closed meanwhile.
  ObjectRef object = LookupHandle(hHandle);
  if (!object) return WAIT_FAILED;
  return object->Wait(dwMilliseconds);
}
