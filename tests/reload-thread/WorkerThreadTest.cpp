#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform-kernel/ProcTask.h"
#include "serverkit/WorkerThread.h"

namespace {

// Run blocks on a gate, then records who ran it.
class GatedThread : public CWorkerThread {
 public:
  explicit GatedThread(const char* name = nullptr) : CWorkerThread(name) {
    m_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~GatedThread() override { CloseHandle(m_gate); }

  void Open() { SetEvent(m_gate); }
  DWORD AwaitEnd() { return WaitForThreadEnd(INFINITE); }

  std::atomic<DWORD> runnerId{0};
  std::atomic<int> runs{0};
  std::atomic<bool> runFinished{false};

 protected:
  unsigned Run() override {
    runnerId.store(GetCurrentThreadId());
    runs.fetch_add(1);
    WaitForSingleObject(m_gate, INFINITE);
    runFinished.store(true);
    return 0;
  }

 private:
  HANDLE m_gate;
};

TEST(WorkerThread, StartsOnceAtATimeAndCanStartAgainAfterItEnded) {
  GatedThread thread;
  ASSERT_EQ(thread.StartThread(nullptr, 0, 0), S_OK);
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_EQ(thread.StartThread(nullptr, 0, 0), E_FAIL);
  EXPECT_EQ(thread.Join(0), WAIT_TIMEOUT);
  ASSERT_TRUE(testing_proc::Eventually([&] { return thread.runs.load() == 1; }));
  EXPECT_EQ(thread.runnerId.load(), thread.ThreadId());

  thread.Open();
  ASSERT_EQ(thread.AwaitEnd(), WAIT_OBJECT_0);
  // The exit path gave the handle up: Join on it now finds nothing to wait for.
  ASSERT_TRUE(testing_proc::Eventually([&] { return !thread.IsRunning(); }));
  EXPECT_EQ(thread.Join(INFINITE), WAIT_FAILED);

  ASSERT_EQ(thread.StartThread(nullptr, 0, 0), S_OK);
  ASSERT_EQ(thread.AwaitEnd(), WAIT_OBJECT_0);
  EXPECT_EQ(thread.runs.load(), 2);
}

TEST(WorkerThread, ThreadCarriesItsName) {
  struct Case {
    const char* name;
    const char* shown;
  } const cases[] = {{nullptr, "ThreadRun"}, {"ctor-name", "ctor-name"}};
  for (const Case& c : cases) {
    char given[32] = "";
    if (c.name != nullptr) std::strcpy(given, c.name);
    GatedThread thread(c.name != nullptr ? given : nullptr);
    std::memset(given, 'x', sizeof given - 1);  // the object keeps its own copy
    ASSERT_EQ(thread.StartThread(nullptr, 0, 0), S_OK);
    ASSERT_TRUE(testing_proc::Eventually([&] { return thread.runs.load() == 1; }));
    EXPECT_EQ(testing_proc::ThreadName(thread.ThreadId()), c.shown);
    EXPECT_STREQ(thread.Name(), c.shown);
    thread.Open();
    thread.AwaitEnd();
  }
}

// Deletes itself from OnExit, with a heap name, and reports from its thread afterwards.
class SelfDeletingThread : public CWorkerThread {
 public:
  SelfDeletingThread(HANDLE afterDelete, std::atomic<bool>* ranOn)
      : CWorkerThread("self-deleting"), m_afterDelete(afterDelete), m_ranOn(ranOn) {}

 protected:
  unsigned Run() override { return 0; }
  unsigned OnExit() override {
    HANDLE afterDelete = m_afterDelete;
    std::atomic<bool>* ranOn = m_ranOn;
    delete this;
    // Still here: the destructor neither ended this thread nor waited for it.
    ranOn->store(true);
    SetEvent(afterDelete);
    return 0;
  }

 private:
  HANDLE m_afterDelete;
  std::atomic<bool>* m_ranOn;
};

TEST(WorkerThread, DestructorOnItsOwnThreadFreesTheNameAndDoesNotEndTheThread) {
  HANDLE afterDelete = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ranOn{false};
  auto* thread = new SelfDeletingThread(afterDelete, &ranOn);
  ASSERT_EQ(thread->StartThread(nullptr, 0, 0), S_OK);
  ASSERT_EQ(WaitForSingleObject(afterDelete, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ranOn.load());
  CloseHandle(afterDelete);
}

}  // namespace
