#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "KernelObjects.h"

namespace orvane {
namespace kernel {

namespace {

const uint32_t kSignalled = 1u;
const uint32_t kSignalCount = 2u;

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
                                       std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  FutexWakeAll(m_word);
}

void WaitableObject::Reset() { m_word.fetch_and(~kSignalled, std::memory_order_acq_rel); }

bool WaitableObject::IsSignalled() const {
  return (m_word.load(std::memory_order_acquire) & kSignalled) != 0;
}

DWORD WaitableObject::Wait(DWORD milliseconds) {
  struct timespec deadline {};
  if (milliseconds != INFINITE && milliseconds != 0) deadline = DeadlineAfter(milliseconds);
  bool timedOut = milliseconds == 0;
  for (;;) {
    uint32_t word = m_word.load(std::memory_order_acquire);
    if (word & kSignalled) {
      if (m_manualReset) return WAIT_OBJECT_0;
      if (m_word.compare_exchange_weak(word, word & ~kSignalled, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        return WAIT_OBJECT_0;
      }
      continue;
    }
    // The state is looked at once more after the deadline, so a signal that raced the
    // timeout is taken rather than reported as a timeout.
    if (timedOut) return WAIT_TIMEOUT;
    timedOut = !FutexWait(m_word, word, milliseconds == INFINITE ? nullptr : &deadline);
  }
}

}  // namespace kernel
}  // namespace orvane
