#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>

#include "platform-kernel/KernelTestSupport.h"
#include "platform-kernel/ProcTask.h"

using kernel_test::NewEvent;
using kernel_test::ScopedThread;

namespace {

struct Gated {
  HANDLE gate;
  std::atomic<DWORD> seenId{0};
  std::atomic<bool> pastEnd{false};
};

unsigned STDMETHODCALLTYPE RecordIdThenWait(void* argument) {
  Gated* gated = static_cast<Gated*>(argument);
  gated->seenId.store(GetCurrentThreadId());
  WaitForSingleObject(gated->gate, INFINITE);
  return 42;
}

TEST(Thread, HandleSignalledAtEndWithExitCodeAndId) {
  Gated gated;
  gated.gate = NewEvent(TRUE, FALSE);
  {
    ScopedThread thread(&RecordIdThenWait, &gated);
    ASSERT_NE(thread.Handle(), nullptr);
    // The id is there as soon as _beginthreadex returns, and is the thread's own.
    ASSERT_NE(thread.Id(), 0u);
    ASSERT_TRUE(testing_proc::Eventually([&] { return gated.seenId.load() != 0; }));
    EXPECT_EQ(gated.seenId.load(), thread.Id());
    EXPECT_NE(thread.Id(), GetCurrentThreadId());

    DWORD exitCode = 0;
    EXPECT_EQ(WaitForSingleObject(thread.Handle(), 0), WAIT_TIMEOUT);
    ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));

    SetEvent(gated.gate);
    EXPECT_EQ(WaitForSingleObject(thread.Handle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread.Handle(), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
    EXPECT_EQ(exitCode, 42u);
  }
  CloseHandle(gated.gate);
}

[[noreturn]] void EndFromDeepInside(Gated* gated) {
  _endthreadex(7);
  gated->pastEnd.store(true);
}

unsigned STDMETHODCALLTYPE EndsMidFunction(void* argument) {
  Gated* gated = static_cast<Gated*>(argument);
  EndFromDeepInside(gated);
}

TEST(Thread, EndthreadexEndsTheThreadWhereItIsCalled) {
  Gated gated;
  ScopedThread thread(&EndsMidFunction, &gated);
  ASSERT_EQ(WaitForSingleObject(thread.Handle(), INFINITE), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
  EXPECT_EQ(exitCode, 7u);
  EXPECT_FALSE(gated.pastEnd.load());
}

unsigned STDMETHODCALLTYPE ReturnImmediately(void*) { return 5; }

TEST(Thread, SuspendedThreadRunsOnlyWhenResumed) {
  ScopedThread thread(&ReturnImmediately, nullptr, CREATE_SUSPENDED);
  ASSERT_NE(thread.Handle(), nullptr);
  EXPECT_NE(thread.Id(), 0u);
  EXPECT_EQ(WaitForSingleObject(thread.Handle(), 50), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(thread.Handle()), 1u);
  EXPECT_EQ(WaitForSingleObject(thread.Handle(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ResumeThread(thread.Handle()), 0u);
  DWORD exitCode = 0;
  GetExitCodeThread(thread.Handle(), &exitCode);
  EXPECT_EQ(exitCode, 5u);
}

TEST(Thread, SmallStackSizeIsRaisedToTheMinimum) {
  uintptr_t small = _beginthreadex(nullptr, 1, &ReturnImmediately, nullptr, 0, nullptr);
  ASSERT_NE(small, 0u);
  HANDLE handle = reinterpret_cast<HANDLE>(small);
  EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  CloseHandle(handle);
}

TEST(Thread, RejectsBadArguments) {
  errno = 0;
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(_beginthreadex(nullptr, 0, &ReturnImmediately, nullptr, 0x10, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
}

// A running thread is never killed: the call says so, and the thread ends on its own terms.
TEST(Thread, TerminateThreadRefusesARunningThreadAndAcceptsAnEndedOne) {
  Gated gated;
  gated.gate = NewEvent(TRUE, FALSE);
  {
    ScopedThread thread(&RecordIdThenWait, &gated);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(TerminateThread(thread.Handle(), 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(WaitForSingleObject(thread.Handle(), 0), WAIT_TIMEOUT);

    SetEvent(gated.gate);
    ASSERT_EQ(WaitForSingleObject(thread.Handle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(TerminateThread(thread.Handle(), 99));
    DWORD exitCode = 0;
    GetExitCodeThread(thread.Handle(), &exitCode);
    EXPECT_EQ(exitCode, 42u);
  }
  CloseHandle(gated.gate);
}

}  // namespace
