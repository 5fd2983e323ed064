// The process-wide table of live handles. A handle value names one entry, which holds one
// reference to its object; values are never reused, so a stale handle stays invalid
// instead of silently naming a newer object.
#include <pthread.h>

#include <new>
#include <unordered_map>

#include "ForkHandlers.h"
#include "KernelObjects.h"

namespace orvane {
namespace kernel {

namespace {

// Windows handle values are multiples of 4; starting high keeps small integers invalid.
const uintptr_t kFirstHandle = 0x1000;
const uintptr_t kHandleStep = 4;

struct HandleTable {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  uintptr_t next = kFirstHandle;
  std::unordered_map<uintptr_t, ObjectRef> entries;
};

// Never destroyed: threads may still close handles while the process exits.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

class TableLock {
 public:
  TableLock() { pthread_mutex_lock(&Table().mutex); }
  ~TableLock() { pthread_mutex_unlock(&Table().mutex); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

// The exit code of a thread that a forked child does not have.
const DWORD kThreadNotInChild = 0xFFFFFFFFu;
DWORD g_forkingThreadId = 0;

// The table is the only kernel state behind a lock: fork holds it, so the child never
// inherits it locked by a thread that does not exist there.
void LockBeforeFork() {
  g_forkingThreadId = GetCurrentThreadId();
  pthread_mutex_lock(&Table().mutex);
}
void UnlockInParent() { pthread_mutex_unlock(&Table().mutex); }

// Only the forking thread lives on in the child: every other thread has ended there, and
// its handle is signalled, so that waiting for it (a reload thread's stop) returns.
void UnlockInChild() {
  for (auto& entry : Table().entries) {
    if (entry.second->Type() != ObjectType::Thread) continue;
    auto* thread = static_cast<ThreadObject*>(entry.second.get());
    if (thread->ExitCode() == STILL_ACTIVE && thread->ThreadIdIfKnown() != g_forkingThreadId)
      thread->Finish(kThreadNotInChild);
  }
  pthread_mutex_unlock(&Table().mutex);
}

struct ForkRegistration {
  ForkRegistration() {
    Table();
    RegisterPlatformForkHandlers(&LockBeforeFork, &UnlockInParent, &UnlockInChild);
  }
} g_forkRegistration;

}  // namespace

HANDLE InsertHandle(const ObjectRef& object) {
  TableLock lock;
  HandleTable& table = Table();
  try {
    uintptr_t value = table.next;
    table.entries.emplace(value, object);
    table.next += kHandleStep;
    return reinterpret_cast<HANDLE>(value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

ObjectRef LookupHandle(HANDLE handle) {
  ObjectRef object;
  {
    TableLock lock;
    HandleTable& table = Table();
    auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it != table.entries.end()) object = it->second;
  }
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

ObjectRef LookupHandle(HANDLE handle, ObjectType type) {
  ObjectRef object = LookupHandle(handle);
  if (object && object->Type() != type) {
    object.reset();
    SetLastError(ERROR_INVALID_HANDLE);
  }
  return object;
}

bool RemoveHandle(HANDLE handle) {
  ObjectRef released;  // the object may die here: outside the lock
  TableLock lock;
  HandleTable& table = Table();
  auto it = table.entries.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.entries.end()) return false;
  released.swap(it->second);
  table.entries.erase(it);
  return true;
}

}  // namespace kernel
}  // namespace orvane

using namespace orvane::kernel;

namespace {

bool IsCurrentProcess(HANDLE process) { return process == GetCurrentProcess(); }

}  // namespace

WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject) {
  // As on Windows, closing the process pseudo-handle is a harmless no-op.
  if (IsCurrentProcess(hObject)) return TRUE;
  if (!RemoveHandle(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

WINBASEAPI BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                                       HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle,
                                       DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/,
                                       DWORD dwOptions) {
  // Only this process exists for the layer; every handle has full access and nothing is
  // inherited across exec, so access and inheritance need no record.
  if (!IsCurrentProcess(hSourceProcessHandle) || !IsCurrentProcess(hTargetProcessHandle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ObjectRef object = LookupHandle(hSourceHandle);
  // Windows closes the source whatever else fails.
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) RemoveHandle(hSourceHandle);
  if (!object) return FALSE;
  if (lpTargetHandle == nullptr) return TRUE;
  HANDLE duplicate = InsertHandle(object);
  if (duplicate == nullptr) return FALSE;
  *lpTargetHandle = duplicate;
  return TRUE;
}
