#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "platform-kernel/KernelTestSupport.h"
#include "platform-kernel/ProcTask.h"

using kernel_test::NewEvent;
using kernel_test::ScopedThread;

namespace {

void ExpectInvalidHandle(const char* what, bool failed) {
  EXPECT_TRUE(failed) << what;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << what;
  SetLastError(ERROR_SUCCESS);
}

void ExpectEveryCallRefuses(HANDLE handle) {
  DWORD exitCode = 0;
  ExpectInvalidHandle("wait", WaitForSingleObject(handle, INFINITE) == WAIT_FAILED);
  ExpectInvalidHandle("set", !SetEvent(handle));
  ExpectInvalidHandle("reset", !ResetEvent(handle));
  ExpectInvalidHandle("exit code", !GetExitCodeThread(handle, &exitCode));
  ExpectInvalidHandle("terminate", !TerminateThread(handle, 0));
  ExpectInvalidHandle("resume", ResumeThread(handle) == static_cast<DWORD>(-1));
  ExpectInvalidHandle("close", !CloseHandle(handle));
}

TEST(Handle, BadHandlesAreDetected) {
  HANDLE closed = NewEvent(TRUE, TRUE);
  ASSERT_TRUE(CloseHandle(closed));
  const HANDLE bad[] = {nullptr, closed, reinterpret_cast<HANDLE>(0x12345),
                        reinterpret_cast<HANDLE>(0xDEADBEEF0ull)};
  for (HANDLE handle : bad) {
    SCOPED_TRACE(testing::Message() << "handle " << handle);
    ExpectEveryCallRefuses(handle);
  }
}

TEST(Handle, ClosedValuesAreNotReused) {
  HANDLE first = NewEvent(TRUE, TRUE);
  CloseHandle(first);
  HANDLE second = NewEvent(TRUE, TRUE);
  EXPECT_NE(first, second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
  CloseHandle(second);
}

unsigned STDMETHODCALLTYPE ReturnThree(void*) { return 3; }

TEST(Handle, CallsCheckTheKindOfObject) {
  HANDLE event = NewEvent(TRUE, FALSE);
  DWORD exitCode = 0;
  ExpectInvalidHandle("exit code of an event", !GetExitCodeThread(event, &exitCode));
  ExpectInvalidHandle("terminate an event", !TerminateThread(event, 0));
  ScopedThread thread(&ReturnThree, nullptr);
  ExpectInvalidHandle("set a thread", !SetEvent(thread.Handle()));
  ExpectInvalidHandle("reset a thread", !ResetEvent(thread.Handle()));
  CloseHandle(event);
}

HANDLE Duplicate(HANDLE source, DWORD options) {
  HANDLE target = nullptr;
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &target, 0, FALSE,
                              options));
  return target;
}

TEST(Handle, DuplicateOutlivesTheOriginal) {
  HANDLE original = NewEvent(TRUE, FALSE);
  HANDLE duplicate = Duplicate(original, DUPLICATE_SAME_ACCESS);
  ASSERT_NE(duplicate, nullptr);
  EXPECT_NE(duplicate, original);
  SetEvent(original);  // one object behind both handles
  EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(CloseHandle(original));
  EXPECT_TRUE(ResetEvent(duplicate));
  EXPECT_EQ(WaitForSingleObject(duplicate, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(duplicate));
}

TEST(Handle, DuplicateOfAThreadHandleIsSignalledAfterTheOriginalWasClosed) {
  HANDLE gate = NewEvent(TRUE, FALSE);
  auto waitForGate = [](void* argument) -> unsigned {
    return WaitForSingleObject(static_cast<HANDLE>(argument), INFINITE) == WAIT_OBJECT_0 ? 11 : 0;
  };
  HANDLE thread =
      reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, waitForGate, gate, 0, nullptr));
  HANDLE duplicate = Duplicate(thread, DUPLICATE_SAME_ACCESS);
  ASSERT_TRUE(CloseHandle(thread));
  SetEvent(gate);
  EXPECT_EQ(WaitForSingleObject(duplicate, INFINITE), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  ASSERT_TRUE(GetExitCodeThread(duplicate, &exitCode));
  EXPECT_EQ(exitCode, 11u);
  CloseHandle(duplicate);
  CloseHandle(gate);
}

TEST(Handle, DuplicateCanCloseTheSource) {
  HANDLE original = NewEvent(TRUE, TRUE);
  HANDLE moved = Duplicate(original, DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
  EXPECT_EQ(WaitForSingleObject(moved, 0), WAIT_OBJECT_0);
  ExpectInvalidHandle("closed source", !CloseHandle(original));
  // With no target, closing the source is all that happens.
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), moved, GetCurrentProcess(), nullptr, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE));
  ExpectInvalidHandle("closed by a targetless duplicate", !CloseHandle(moved));
}

TEST(Handle, DuplicateRefusesBadArguments) {
  HANDLE event = NewEvent(TRUE, FALSE);
  HANDLE target = nullptr;
  ExpectInvalidHandle(
      "bad source",
      !DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(0x12345), GetCurrentProcess(),
                       &target, 0, FALSE, DUPLICATE_SAME_ACCESS));
  ExpectInvalidHandle("other process", !DuplicateHandle(event, event, GetCurrentProcess(), &target,
                                                        0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(target, nullptr);
  EXPECT_TRUE(CloseHandle(event));
}

// A forked child must be able to use handles while the parent's other threads were busy in
// the handle table at the moment of the fork.
TEST(Handle, ForkedChildUsesHandlesWhileParentThreadsChurn) {
  std::atomic<bool> stop{false};
  auto churn = [](void* argument) -> unsigned {
    auto* stopFlag = static_cast<std::atomic<bool>*>(argument);
    while (!stopFlag->load()) CloseHandle(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    return 0;
  };
  {
    ScopedThread first(churn, &stop);
    ScopedThread second(churn, &stop);
    for (int round = 0; round < 20; ++round) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        bool ok = event != nullptr && SetEvent(event) &&
                  WaitForSingleObject(event, 0) == WAIT_OBJECT_0 && CloseHandle(event);
        _exit(ok ? 0 : 1);
      }
      int status = -1;
      bool ended =
          testing_proc::Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
      if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
      ASSERT_TRUE(ended) << "child hung in round " << round;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    stop.store(true);
  }
}

}  // namespace
