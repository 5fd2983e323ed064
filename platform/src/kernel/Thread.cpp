// Threads of the C runtime's _beginthreadex, on plain detached pthreads.
//
// The thread path keeps nothing that needs glibc's loader lock to exit (no thread_local
// with a destructor, no pthread_exit, whose unwinder may load libgcc_s), so a library
// destructor that waits for such a thread during dlclose gets its answer.
#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include <new>

#include "KernelObjects.h"

namespace orvane {
namespace kernel {

ThreadObject::ThreadObject(_beginthreadex_proc_type start, void* argument, bool suspended)
    : WaitableObject(ObjectType::Thread, true, false), m_start(start), m_argument(argument),
      m_suspendCount(suspended ? 1u : 0u) {}

void ThreadObject::PublishThreadId(DWORD threadId) {
  m_threadId.store(threadId, std::memory_order_release);
  FutexWakeAll(m_threadId);
}

DWORD ThreadObject::AwaitThreadId() {
  for (;;) {
    uint32_t id = m_threadId.load(std::memory_order_acquire);
    if (id != 0) return id;
    FutexWait(m_threadId, 0, nullptr);
  }
}

DWORD ThreadObject::Resume() {
  uint32_t count = m_suspendCount.load(std::memory_order_relaxed);
  while (count > 0 && !m_suspendCount.compare_exchange_weak(
                          count, count - 1, std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  if (count == 1) FutexWakeAll(m_suspendCount);
  return count;
}

void ThreadObject::AwaitResume() {
  for (;;) {
    uint32_t count = m_suspendCount.load(std::memory_order_acquire);
    if (count == 0) return;
    FutexWait(m_suspendCount, count, nullptr);
  }
}

void ThreadObject::Finish(DWORD exitCode) {
  m_exitCode.store(exitCode, std::memory_order_release);
  Signal();
}

}  // namespace kernel
}  // namespace orvane

using namespace orvane::kernel;

namespace {

// Where _endthreadex jumps to: the frame of the thread's own entry below.
struct ExitFrame {
  jmp_buf jump;
  unsigned exitCode;
};

// Trivially destructible (see the file comment).
thread_local ExitFrame* t_exitFrame = nullptr;

void* ThreadMain(void* argument) {
  std::shared_ptr<ThreadObject> thread;
  {
    auto* handedOver = static_cast<std::shared_ptr<ThreadObject>*>(argument);
    thread.swap(*handedOver);
    delete handedOver;
  }
  thread->PublishThreadId(GetCurrentThreadId());
  thread->AwaitResume();

  ExitFrame frame;
  frame.exitCode = 0;
  t_exitFrame = &frame;
  unsigned exitCode;
  // _endthreadex leaves the start routine without unwinding it, as the C runtime does.
  if (setjmp(frame.jump) == 0) {
    exitCode = thread->Start()(thread->Argument());
  } else {
    exitCode = frame.exitCode;
  }
  t_exitFrame = nullptr;
  thread->Finish(exitCode);
  return nullptr;
}

size_t UsableStackSize(unsigned requested) {
  size_t size = requested < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : requested;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

int CreateDetachedThread(unsigned stackSize, std::shared_ptr<ThreadObject>* handedOver) {
  pthread_attr_t attributes;
  int rc = pthread_attr_init(&attributes);
  if (rc != 0) return rc;
  rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (rc == 0 && stackSize != 0)
    rc = pthread_attr_setstacksize(&attributes, UsableStackSize(stackSize));
  pthread_t id;
  if (rc == 0) rc = pthread_create(&id, &attributes, &ThreadMain, handedOver);
  pthread_attr_destroy(&attributes);
  return rc;
}

DWORD Win32ErrorOfErrno(int error) {
  return error == ENOMEM || error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
}

}  // namespace

// Security attributes are accepted and ignored: a thread handle is never inherited here.
WINBASEAPI uintptr_t _beginthreadex(void* /*security*/, unsigned stack_size,
                                    _beginthreadex_proc_type start_address, void* arglist,
                                    unsigned initflag, unsigned* thrdaddr) {
  if (start_address == nullptr || (initflag & ~static_cast<unsigned>(CREATE_SUSPENDED)) != 0) {
    errno = EINVAL;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<ThreadObject> thread;
  std::shared_ptr<ThreadObject>* handedOver = nullptr;
  try {
    thread =
        std::make_shared<ThreadObject>(start_address, arglist, (initflag & CREATE_SUSPENDED) != 0);
    handedOver = new std::shared_ptr<ThreadObject>(thread);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  // The handle exists before the thread does, so nothing has to be undone on the thread.
  HANDLE handle = InsertHandle(thread);
  if (handle == nullptr) {
    delete handedOver;
    errno = ENOMEM;
    return 0;
  }
  int rc = CreateDetachedThread(stack_size, handedOver);
  if (rc != 0) {
    delete handedOver;
    RemoveHandle(handle);
    errno = rc;
    SetLastError(Win32ErrorOfErrno(rc));
    return 0;
  }
  // The id is the new thread's own GetCurrentThreadId, known before this returns.
  DWORD threadId = thread->AwaitThreadId();
  if (thrdaddr != nullptr) *thrdaddr = threadId;
  return reinterpret_cast<uintptr_t>(handle);
}

WINBASEAPI void _endthreadex(unsigned retval) {
  if (t_exitFrame != nullptr) {
    t_exitFrame->exitCode = retval;
    longjmp(t_exitFrame->jump, 1);
  }
  // Not a thread of _beginthreadex (the main thread, say): end it the POSIX way.
  pthread_exit(nullptr);
}

WINBASEAPI DWORD WINAPI ResumeThread(HANDLE hThread) {
  ObjectRef object = LookupHandle(hThread, ObjectType::Thread);
  if (!object) return static_cast<DWORD>(-1);
  return static_cast<ThreadObject&>(*object).Resume();
}

WINBASEAPI BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  ObjectRef object = LookupHandle(hThread, ObjectType::Thread);
  if (!object) return FALSE;
  if (lpExitCode == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = static_cast<ThreadObject&>(*object).ExitCode();
  return TRUE;
}

// Linux cannot end one thread of a process without corrupting it (pthread_cancel unwinds
// C++ frames at arbitrary points, and nothing else frees what the thread holds). So a
// thread that is still running is not terminated: the call fails with ERROR_NOT_SUPPORTED
// and the thread runs on; its handle is signalled only when it really ends. A thread that
// has already ended is left as it is, and the call succeeds.
WINBASEAPI BOOL WINAPI TerminateThread(HANDLE hThread, DWORD /*dwExitCode*/) {
  ObjectRef object = LookupHandle(hThread, ObjectType::Thread);
  if (!object) return FALSE;
  if (object->IsSignalled()) return TRUE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
