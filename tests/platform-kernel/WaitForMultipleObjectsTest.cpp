// WaitForMultipleObjects for any one object: which index comes back, what is consumed, the
// wake-up from another thread, and the requests it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform-kernel/KernelTestSupport.h"

using kernel_test::NewEvent;
using kernel_test::ScopedThread;

namespace {

class WaitAnyTest : public testing::Test {
 protected:
  WaitAnyTest() : m_events{NewEvent(FALSE, FALSE), NewEvent(TRUE, FALSE), NewEvent(FALSE, FALSE)} {}
  ~WaitAnyTest() override {
    for (HANDLE event : m_events) CloseHandle(event);
  }
  DWORD WaitAny(DWORD milliseconds) {
    return WaitForMultipleObjects(3, m_events, FALSE, milliseconds);
  }

  HANDLE m_events[3];  // auto-reset, manual-reset, auto-reset
};

TEST_F(WaitAnyTest, TheLowestSignalledIndexComesBackAndOnlyItIsConsumed) {
  EXPECT_EQ(WaitAny(0), WAIT_TIMEOUT);
  SetEvent(m_events[2]);
  SetEvent(m_events[1]);
  EXPECT_EQ(WaitAny(0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitAny(0), WAIT_OBJECT_0 + 1);  // manual reset: still signalled
  ResetEvent(m_events[1]);
  EXPECT_EQ(WaitAny(0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitAny(20), WAIT_TIMEOUT);  // auto reset: consumed
  SetEvent(m_events[0]);
  SetEvent(m_events[2]);
  EXPECT_EQ(WaitAny(0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m_events[2], 0), WAIT_OBJECT_0);  // left for its own waiter
}

unsigned STDMETHODCALLTYPE SetLater(void* event) {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  SetEvent(static_cast<HANDLE>(event));
  return 0;
}

TEST_F(WaitAnyTest, ASignalFromAnotherThreadWakesTheWaiter) {
  const auto start = std::chrono::steady_clock::now();
  {
    ScopedThread setter(&SetLater, m_events[2]);
    EXPECT_EQ(WaitAny(INFINITE), WAIT_OBJECT_0 + 2);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

unsigned STDMETHODCALLTYPE EndAtOnce(void*) { return 0; }

TEST_F(WaitAnyTest, AThreadHandleIsSignalledWhenTheThreadEnds) {
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr));
  ASSERT_NE(thread, nullptr);
  const HANDLE handles[2] = {m_events[0], thread};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 60000), WAIT_OBJECT_0 + 1);
  CloseHandle(thread);
}

TEST_F(WaitAnyTest, BadRequestsFail) {
  const HANDLE twice[2] = {m_events[0], m_events[0]};
  const HANDLE closed = NewEvent(TRUE, TRUE);
  CloseHandle(closed);
  const HANDLE withClosed[2] = {m_events[0], closed};
  const struct {
    const char* label;
    DWORD count;
    const HANDLE* handles;
    BOOL waitAll;
    DWORD error;
  } cases[] = {
      {"no handles", 0, m_events, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", MAXIMUM_WAIT_OBJECTS + 1, m_events, FALSE, ERROR_INVALID_PARAMETER},
      {"one handle twice", 2, twice, FALSE, ERROR_INVALID_PARAMETER},
      {"closed handle", 2, withClosed, FALSE, ERROR_INVALID_HANDLE},
      {"wait for all", 3, m_events, TRUE, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.waitAll, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
