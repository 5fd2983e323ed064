// Waitable objects on futexes, and the events and waits over them.
#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <new>

#include "KernelObjects.h"

namespace orvane {
namespace kernel {

namespace {

const uint32_t kSignalled = 1u;
const uint32_t kSignalCount = 2u;

// Threads inside WaitForAny, and the word they sleep on (see WaitableObject).
std::atomic<uint32_t> g_anyWaiters{0};
std::atomic<uint32_t> g_anySignal{0};

struct timespec DeadlineAfter(DWORD milliseconds) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace

bool FutexWait(std::atomic<uint32_t>& word, uint32_t expected, const struct timespec* deadline) {
  // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, so spurious wake-ups and
  // EINTR need no recomputation of the time left.
  long rc = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE,
                    expected, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  return !(rc == -1 && errno == ETIMEDOUT);
}

void FutexWakeAll(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
          nullptr, 0);
}

WaitableObject::WaitableObject(ObjectType type, bool manualReset, bool initialState)
    : m_type(type), m_manualReset(manualReset), m_word(initialState ? kSignalled : 0u) {}

void WaitableObject::Signal() {
  uint32_t word = m_word.load(std::memory_order_relaxed);
  while (!m_word.compare_exchange_weak(word, (word | kSignalled) + kSignalCount,
                                       std::memory_order_seq_cst, std::memory_order_relaxed)) {
  }
  FutexWakeAll(m_word);
  // Sequentially consistent, as WaitForAny's count and look: either that waiter sees this
  // object signalled, or this sees the waiter and moves the word it sleeps on.
  if (g_anyWaiters.load(std::memory_order_seq_cst) != 0) {
    g_anySignal.fetch_add(1, std::memory_order_release);
    FutexWakeAll(g_anySignal);
  }
}

void WaitableObject::Reset() { m_word.fetch_and(~kSignalled, std::memory_order_acq_rel); }

bool WaitableObject::IsSignalled() const {
  return (m_word.load(std::memory_order_acquire) & kSignalled) != 0;
}

bool WaitableObject::TryTake() {
  uint32_t word = m_word.load(std::memory_order_seq_cst);
  while (word & kSignalled) {
    if (m_manualReset) return true;
    if (m_word.compare_exchange_weak(word, word & ~kSignalled, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      return true;
  }
  return false;
}

DWORD WaitableObject::Wait(DWORD milliseconds) {
  struct timespec deadline {};
  if (milliseconds != INFINITE && milliseconds != 0) deadline = DeadlineAfter(milliseconds);
  bool timedOut = milliseconds == 0;
  for (;;) {
    const uint32_t word = m_word.load(std::memory_order_acquire);
    if (TryTake()) return WAIT_OBJECT_0;
    // The state is looked at once more after the deadline, so a signal that raced the
    // timeout is taken rather than reported as a timeout.
    if (timedOut) return WAIT_TIMEOUT;
    timedOut = !FutexWait(m_word, word, milliseconds == INFINITE ? nullptr : &deadline);
  }
}

DWORD WaitableObject::WaitForAny(WaitableObject* const* objects, DWORD count, DWORD milliseconds) {
  struct timespec deadline {};
  if (milliseconds != INFINITE && milliseconds != 0) deadline = DeadlineAfter(milliseconds);
  bool timedOut = milliseconds == 0;
  g_anyWaiters.fetch_add(1, std::memory_order_seq_cst);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    const uint32_t seen = g_anySignal.load(std::memory_order_acquire);
    DWORD index = 0;
    while (index < count && !objects[index]->TryTake()) ++index;
    if (index < count) {
      result = WAIT_OBJECT_0 + index;
      break;
    }
    if (timedOut) break;
    timedOut = !FutexWait(g_anySignal, seen, milliseconds == INFINITE ? nullptr : &deadline);
  }
  g_anyWaiters.fetch_sub(1, std::memory_order_relaxed);
  return result;
}

}  // namespace kernel
}  // namespace orvane

using namespace orvane::kernel;

WINBASEAPI HANDLE WINAPI CreateEventA(SECURITY_ATTRIBUTES* /*lpEventAttributes*/, BOOL bManualReset,
                                      BOOL bInitialState, LPCSTR lpName) {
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

WINBASEAPI DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  // The reference taken here keeps the object alive through the wait, even if its last
  // handle is closed meanwhile.
  ObjectRef object = LookupHandle(hHandle);
  if (!object) return WAIT_FAILED;
  return object->Wait(dwMilliseconds);
}
