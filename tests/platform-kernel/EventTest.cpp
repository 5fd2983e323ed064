#include <gtest/gtest.h>

#include <atomic>

#include "platform-kernel/KernelTestSupport.h"
#include "platform-kernel/ProcTask.h"

using kernel_test::NewEvent;
using kernel_test::ScopedThread;

namespace {

struct InitialStateCase {
  BOOL manualReset;
  BOOL initialState;
  DWORD firstPoll;
  DWORD secondPoll;
};

TEST(Event, InitialStateAndConsumption) {
  const InitialStateCase cases[] = {
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // manual reset stays signalled
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // the first wait consumes it
  };
  for (const InitialStateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initialState);
    HANDLE event = NewEvent(c.manualReset, c.initialState);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.firstPoll);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondPoll);
    EXPECT_TRUE(CloseHandle(event));
  }
}

TEST(Event, SetAndResetManual) {
  HANDLE event = NewEvent(TRUE, FALSE);
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, AutoResetSetTwiceStillWakesOnce) {
  HANDLE event = NewEvent(FALSE, FALSE);
  SetEvent(event);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, NamedEventsAreRefused) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "Global\\shared"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  HANDLE unnamed = CreateEventA(nullptr, TRUE, FALSE, "");
  EXPECT_NE(unnamed, nullptr);
  CloseHandle(unnamed);
}

struct Waiter {
  HANDLE event;
  std::atomic<int>* woken;
};

unsigned STDMETHODCALLTYPE WaitInfinite(void* argument) {
  Waiter* waiter = static_cast<Waiter*>(argument);
  DWORD result = WaitForSingleObject(waiter->event, INFINITE);
  waiter->woken->fetch_add(1);
  return result;
}

TEST(Event, InfiniteWaitIsWokenByAnotherThread) {
  HANDLE event = NewEvent(TRUE, FALSE);
  std::atomic<int> woken{0};
  Waiter waiter{event, &woken};
  {
    ScopedThread thread(&WaitInfinite, &waiter);
    ASSERT_TRUE(testing_proc::EventuallyBlocked(thread.Id()));
    EXPECT_EQ(woken.load(), 0);
    SetEvent(event);
    ASSERT_EQ(WaitForSingleObject(thread.Handle(), INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
    EXPECT_EQ(exitCode, WAIT_OBJECT_0);
  }
  CloseHandle(event);
}

TEST(Event, AutoResetWakesOneWaiterPerSignal) {
  HANDLE event = NewEvent(FALSE, FALSE);
  std::atomic<int> woken{0};
  Waiter waiter{event, &woken};
  {
    ScopedThread first(&WaitInfinite, &waiter);
    ScopedThread second(&WaitInfinite, &waiter);
    ASSERT_TRUE(testing_proc::EventuallyBlocked(first.Id()));
    ASSERT_TRUE(testing_proc::EventuallyBlocked(second.Id()));
    SetEvent(event);
    HANDLE ended = nullptr;
    ASSERT_TRUE(testing_proc::Eventually([&] {
      if (WaitForSingleObject(first.Handle(), 0) == WAIT_OBJECT_0) ended = first.Handle();
      if (WaitForSingleObject(second.Handle(), 0) == WAIT_OBJECT_0) ended = second.Handle();
      return ended != nullptr;
    }));
    HANDLE other = ended == first.Handle() ? second.Handle() : first.Handle();
    // The signal went to one waiter only and was consumed by it.
    EXPECT_EQ(WaitForSingleObject(other, 50), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(woken.load(), 1);
    SetEvent(event);
  }
  EXPECT_EQ(woken.load(), 2);
  CloseHandle(event);
}

}  // namespace
