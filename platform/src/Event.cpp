#include <new>

#include "KernelObjects.h"

using namespace orvane::kernel;

WINBASEAPI HANDLE WINAPI CreateEventA(SECURITY_ATTRIBUTES* /*lpEventAttributes*/,
                                      BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  // A named event would promise sharing with other processes, which this layer cannot keep:
  // refuse it rather than hand out a private event under a shared name.
  if (lpName != nullptr && lpName[0] != '\0') {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  ObjectRef event;
  try {
    event = std::make_shared<WaitableObject>(ObjectType::Event, bManualReset != FALSE,
                                             bInitialState != FALSE);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return InsertHandle(event);
}

WINBASEAPI BOOL WINAPI SetEvent(HANDLE hEvent) {
  ObjectRef event = LookupHandle(hEvent, ObjectType::Event);
  if (!event) return FALSE;
  event->Signal();
  return TRUE;
}

WINBASEAPI BOOL WINAPI ResetEvent(HANDLE hEvent) {
  ObjectRef event = LookupHandle(hEvent, ObjectType::Event);
  if (!event) return FALSE;
  event->Reset();
  return TRUE;
}
