// A thread object: derive, implement Run, call StartThread. The thread names itself for
// debuggers, runs Run, gives up its handle, calls OnExit and ends with Run's result.
#pragma once

#include <atomic>

#include <orvane/platform/windows.h>

class CWorkerThread {
 public:
  // A null name selects the default "ThreadRun"; any other name is copied.
  explicit CWorkerThread(const char* name = nullptr);
  // On another thread, a thread still running is asked to terminate and then awaited for a
  // bounded time (this platform cannot kill one thread; see TerminateThread). On the
  // object's own thread nothing is terminated: an object may delete itself from OnExit.
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // S_OK, or E_FAIL when already running or when the thread could not be created.
  HRESULT StartThread(SECURITY_ATTRIBUTES* security, unsigned stackSize, unsigned creationFlags);
  // WaitForSingleObject on the handle as it is now: once the thread has ended and closed
  // its handle this is WAIT_FAILED. Owners that must wait reliably use WaitForThreadEnd.
  DWORD Join(DWORD milliseconds);

  DWORD ThreadId() const { return m_threadId; }
  const char* Name() const { return m_name; }
  bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

  static const char kDefaultName[];

 protected:
  virtual unsigned Run() = 0;
  virtual unsigned OnExit() { return 0; }

  // Waits on a duplicate of the thread handle taken at start, so it does not depend on the
  // thread's own handle, which the exit path closes. WAIT_OBJECT_0 when the thread has ended
  // or none was started; after that the duplicate is released. Not on the thread itself.
  DWORD WaitForThreadEnd(DWORD milliseconds);
  bool IsOwnThread() const;
  // In a child made by fork, which has none of the parent's threads: forgets the parent's
  // thread and answers whether it was running, so that the owner may start its own.
  bool ForgetThreadAfterFork();

 private:
  static unsigned STDMETHODCALLTYPE ThreadEntry(void* self);
  void ReleaseEndHandle();

  unsigned m_threadId = 0;  // as _beginthreadex gives it
  std::atomic<bool> m_running{false};
  std::atomic<HANDLE> m_handle{nullptr};
  char* m_name;
  // Owned by the starting side, never touched by the thread.
  HANDLE m_endHandle = nullptr;
};
