#include <gtest/gtest.h>

#include <atomic>

#include "logregistry/ReloadThread.h"
#include "platform-kernel/ProcTask.h"

using testing_proc::Eventually;
using testing_proc::EventuallyBlocked;

namespace {

const DWORD kOneHour = 3600000;

// The reload pass counts itself; some tests give it more to do.
std::atomic<int> g_passes{0};
std::atomic<int> g_passToChangePeriod{0};
std::atomic<bool> g_stopFromPass{false};
std::atomic<HANDLE> g_passGate{nullptr};
std::atomic<CReloadThread*> g_current{nullptr};

HRESULT CountingPass(DWORD) {
  int pass = g_passes.fetch_add(1) + 1;
  if (pass == g_passToChangePeriod.load()) g_current.load()->SetPeriod(INFINITE);
  if (HANDLE gate = g_passGate.load()) WaitForSingleObject(gate, INFINITE);
  if (g_stopFromPass.load()) g_current.load()->Stop();
  return S_OK;
}

class ReloadThreadTest : public testing::Test {
 protected:
  ReloadThreadTest() : m_thread(&CountingPass) {
    g_passes = 0;
    g_passToChangePeriod = 0;
    g_stopFromPass = false;
    g_passGate = nullptr;
    g_current = &m_thread;
  }
  ~ReloadThreadTest() override {
    m_thread.Stop();
    if (HANDLE gate = g_passGate.exchange(nullptr)) CloseHandle(gate);
    g_current = nullptr;
  }

  // Named "ThreadRun" and asleep in its wait.
  void ExpectWaiting() {
    ASSERT_TRUE(
        Eventually([&] { return testing_proc::ThreadName(m_thread.ThreadId()) == "ThreadRun"; }));
    ASSERT_TRUE(EventuallyBlocked(m_thread.ThreadId()));
  }

  CReloadThread m_thread;
};

class LongPeriodTest : public ReloadThreadTest, public testing::WithParamInterface<DWORD> {};

TEST_P(LongPeriodTest, FirstPassWaitsAFullPeriodAndStopWakesForExactlyOneMore) {
  ASSERT_EQ(m_thread.Start(GetParam()), S_OK);
  ExpectWaiting();
  EXPECT_EQ(g_passes.load(), 0);
  m_thread.Stop();
  EXPECT_EQ(g_passes.load(), 1);
  EXPECT_FALSE(m_thread.IsRunning());
  m_thread.Stop();  // harmless a second time
  EXPECT_EQ(g_passes.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Periods, LongPeriodTest, testing::Values(kOneHour, INFINITE));

TEST_F(ReloadThreadTest, PeriodZeroRunsPassesBackToBack) {
  m_thread.Start(0);
  ASSERT_TRUE(Eventually([] { return g_passes.load() >= 50; }));
  m_thread.Stop();
  EXPECT_FALSE(m_thread.IsRunning());
}

TEST_F(ReloadThreadTest, NewPeriodTakesEffectAtTheNextWait) {
  g_passToChangePeriod = 3;
  m_thread.Start(0);
  ASSERT_TRUE(Eventually([] { return g_passes.load() >= 3; }));
  // After the third pass the thread waits for ever instead of passing again.
  ExpectWaiting();
  EXPECT_EQ(g_passes.load(), 3);
  m_thread.Stop();
  EXPECT_EQ(g_passes.load(), 4);
}

TEST_F(ReloadThreadTest, StopWithoutStartReturns) {
  m_thread.Stop();
  m_thread.Stop();
  EXPECT_EQ(g_passes.load(), 0);
  EXPECT_FALSE(m_thread.IsRunning());
}

TEST_F(ReloadThreadTest, DestructorStopsTheThreadAfterOneLastPass) {
  {
    CReloadThread thread(&CountingPass);
    g_current = &thread;
    thread.Start(kOneHour);
    ASSERT_TRUE(EventuallyBlocked(thread.ThreadId()));
  }
  EXPECT_EQ(g_passes.load(), 1);
  g_current = &m_thread;
}

TEST_F(ReloadThreadTest, StopFromAPassOnlyAsks) {
  g_stopFromPass = true;
  m_thread.Start(0);
  ASSERT_TRUE(Eventually([&] { return !m_thread.IsRunning(); }));
  EXPECT_EQ(g_passes.load(), 1);
  m_thread.Stop();
  EXPECT_EQ(g_passes.load(), 1);
}

// A pass that never finishes must not hang the process in Stop for ever.
TEST_F(ReloadThreadTest, StopGivesUpOnAStuckPassAndALaterStopWaitsAgain) {
  HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  g_passGate = gate;
  m_thread.Start(0);
  ASSERT_TRUE(Eventually([] { return g_passes.load() == 1; }));
  m_thread.SetStopTimeout(50);
  m_thread.Stop();
  EXPECT_TRUE(m_thread.IsRunning());
  SetEvent(gate);
  m_thread.SetStopTimeout(INFINITE);
  m_thread.Stop();
  EXPECT_FALSE(m_thread.IsRunning());
  EXPECT_EQ(g_passes.load(), 1);
}

}  // namespace
