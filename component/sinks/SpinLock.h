// A lock for critical sections of tens of nanoseconds: it spins while the holder is running
// and yields the processor after a while, where a sleeping mutex would pay a wake-up per
// hand-over.
#pragma once

#include <atomic>
#include <thread>

class CSpinLock {
 public:
  void lock() {
    unsigned spins = 0;
    while (m_locked.exchange(true, std::memory_order_acquire)) {
      while (m_locked.load(std::memory_order_relaxed)) {
        if (++spins >= kSpinsBeforeYield) {
          spins = 0;
          std::this_thread::yield();
        }
      }
    }
  }
  bool try_lock() { return !m_locked.exchange(true, std::memory_order_acquire); }
  void unlock() { m_locked.store(false, std::memory_order_release); }

 private:
  static constexpr unsigned kSpinsBeforeYield = 100;
  std::atomic<bool> m_locked{false};
};
