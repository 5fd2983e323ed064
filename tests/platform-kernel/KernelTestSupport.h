// Threads for kernel tests: a start routine from a lambda-free function and a gate.
#pragma once

#include <gtest/gtest.h>

#include <orvane/platform/kernel.h>

namespace kernel_test {

// A thread started with _beginthreadex, its handle closed and its end awaited at scope exit.
class ScopedThread {
 public:
  ScopedThread(_beginthreadex_proc_type start, void* argument, unsigned flags = 0) {
    m_handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, start, argument, flags, &m_id));
  }
  ~ScopedThread() {
    if (m_handle == nullptr) return;
    WaitForSingleObject(m_handle, INFINITE);
    CloseHandle(m_handle);
  }
  ScopedThread(const ScopedThread&) = delete;
  ScopedThread& operator=(const ScopedThread&) = delete;

  HANDLE Handle() const { return m_handle; }
  unsigned Id() const { return m_id; }

 private:
  HANDLE m_handle = nullptr;
  unsigned m_id = 0;
};

inline HANDLE NewEvent(BOOL manualReset, BOOL initialState) {
  return CreateEventA(nullptr, manualReset, initialState, nullptr);
}

}  // namespace kernel_test
