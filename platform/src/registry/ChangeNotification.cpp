// RegNotifyChangeKeyValue over the process's registry watch (RegistryWatch).
#include <orvane/platform/registry.h>

#include <new>

#include "RegistryCall.h"
#include "RegistryWatch.h"

using namespace orvane_registry;
using orvane::kernel::LookupHandle;
using orvane::kernel::ObjectRef;
using orvane::kernel::ObjectType;
using orvane::kernel::WaitableObject;

namespace {
const DWORD kChangeFilters = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES |
                             REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
}  // namespace

WINBASEAPI LONG WINAPI RegNotifyChangeKeyValue(HKEY hKey, BOOL bWatchSubtree, DWORD dwNotifyFilter,
                                               HANDLE hEvent, BOOL fAsynchronous) {
  if ((dwNotifyFilter & kChangeFilters) == 0 ||
      (dwNotifyFilter & ~(kChangeFilters | REG_NOTIFY_THREAD_AGNOSTIC)) != 0)
    return ERROR_INVALID_PARAMETER;
  SWatchRequest request;
  request.handle = hKey;
  request.subtree = bWatchSubtree != FALSE;
  request.filter = dwNotifyFilter;
  if (fAsynchronous) {
    if (hEvent == nullptr) return ERROR_INVALID_PARAMETER;
    request.event = LookupHandle(hEvent, ObjectType::Event);
    if (!request.event) return ERROR_INVALID_HANDLE;
  } else {
    try {
      request.event = std::make_shared<WaitableObject>(ObjectType::Event, true, false);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  const ObjectRef event = request.event;
  Store();  // the store's fork handlers come before the watch's
  CRegistryWatch& watch = CRegistryWatch::Instance();
  const LONG rc = Store().Read([&]() -> LONG {
    LONG step = ResolveKey(hKey, KEY_NOTIFY, request.key);
    if (step == ERROR_SUCCESS)
      step =
          Store().WatchedDigest(request.key.keyId, request.subtree, request.filter, request.digest);
    return step == ERROR_SUCCESS ? watch.Add(std::move(request)) : step;
  });
  if (rc == ERROR_SUCCESS && !fAsynchronous) event->Wait(INFINITE);
  return rc;
}
