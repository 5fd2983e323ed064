// Kernel objects behind handles: a waitable state word, the events and threads built on it,
// and the process-wide table of live handles. Private to the platform layer.
#pragma once

#include <atomic>
#include <memory>

#include <orvane/platform/kernel.h>

namespace orvane {
namespace kernel {

enum class ObjectType { Event, Thread };

// Every synchronisation goes through one 32-bit word: bit 0 is the signalled state, the
// bits above count signals, so a sleeper that read the word just before a Signal never
// misses it. Sleeping is a futex on the word: no user-space lock and no condition variable,
// so a forked child inherits nothing that another thread held.
//
// A wait for any of several objects cannot sleep on all their words at once: while such a
// waiter exists, every Signal also bumps one process-wide word, on which it sleeps.
class WaitableObject {
 public:
  WaitableObject(ObjectType type, bool manualReset, bool initialState);
  virtual ~WaitableObject() = default;
  WaitableObject(const WaitableObject&) = delete;
  WaitableObject& operator=(const WaitableObject&) = delete;

  ObjectType Type() const { return m_type; }
  void Signal();
  void Reset();
  bool IsSignalled() const;
  // WAIT_OBJECT_0 or WAIT_TIMEOUT; an auto-reset object is consumed by the waiter it wakes.
  DWORD Wait(DWORD milliseconds);
  // The index of the first signalled object (consumed if auto-reset), or WAIT_TIMEOUT.
  static DWORD WaitForAny(WaitableObject* const* objects, DWORD count, DWORD milliseconds);

 private:
  // Takes the signalled state if it is set (consumes it for an auto-reset object).
  bool TryTake();

  const ObjectType m_type;
  const bool m_manualReset;
  std::atomic<uint32_t> m_word;
};

class ThreadObject : public WaitableObject {
 public:
  ThreadObject(_beginthreadex_proc_type start, void* argument, bool suspended);

  _beginthreadex_proc_type Start() const { return m_start; }
  void* Argument() const { return m_argument; }

  void PublishThreadId(DWORD threadId);
  DWORD AwaitThreadId();
  // The suspend count, as ResumeThread reports it; the thread sleeps while it is above 0.
  DWORD Resume();
  void AwaitResume();
  void Finish(DWORD exitCode);
  DWORD ExitCode() const { return m_exitCode.load(std::memory_order_acquire); }
  // The thread's id once it has published it, 0 before.
  DWORD ThreadIdIfKnown() const { return m_threadId.load(std::memory_order_acquire); }

 private:
  const _beginthreadex_proc_type m_start;
  void* const m_argument;
  std::atomic<uint32_t> m_threadId{0};
  std::atomic<uint32_t> m_suspendCount;
  std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
};

typedef std::shared_ptr<WaitableObject> ObjectRef;

// A new handle for the object; null (and ERROR_NOT_ENOUGH_MEMORY) if the table cannot grow.
HANDLE InsertHandle(const ObjectRef& object);
// The object a live handle names; null, with ERROR_INVALID_HANDLE as the last error, for a
// closed, garbage or null handle.
ObjectRef LookupHandle(HANDLE handle);
// Same, and null (ERROR_INVALID_HANDLE too) when the object is not of the given type.
ObjectRef LookupHandle(HANDLE handle, ObjectType type);
bool RemoveHandle(HANDLE handle);

// Futex sleeping on a word while it still holds `expected`; a null deadline waits for ever.
// Returns false once the CLOCK_MONOTONIC deadline has passed.
bool FutexWait(std::atomic<uint32_t>& word, uint32_t expected, const struct timespec* deadline);
void FutexWakeAll(std::atomic<uint32_t>& word);

}  // namespace kernel
}  // namespace orvane
