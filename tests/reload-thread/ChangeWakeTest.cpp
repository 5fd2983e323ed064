// The reload thread woken by changes to what it watches: at once whatever the period, few
// passes for a burst and always one after its last write, a period changed while it waits,
// Stop amid a storm of writes, a path that does not exist yet, and a forked child's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <orvane/platform/RegistryTransaction.h>

#include "logregistry/ReloadThread.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Settings.h"
#include "support/TempStore.h"

namespace {

typedef std::chrono::steady_clock Clock;

const DWORD kOneHour = 3600000;
const auto kSoon = std::chrono::seconds(20);  // a pass normally follows within milliseconds
const char kWatchedPath[] = "Software\\Vantrel\\Logging\\Orvane";
const std::string kBurstKey = std::string(kWatchedPath) + "\\Burst";

// What the passes saw: how many there were, the serial the last one was handed, and the
// values below the burst key when it ran.
std::atomic<int> g_passesBegun{0};
std::atomic<int> g_passes{0};  // ended, their findings recorded
std::atomic<DWORD> g_lastUnchangedSince{0};
std::atomic<DWORD> g_burstValuesSeen{0};
// Set by a pass that saw some of a whole import but not all (0: nothing to watch for).
std::atomic<DWORD> g_wholeImport{0};
std::atomic<bool> g_sawPartOfTheImport{false};

// Read in one snapshot, as a load reads.
DWORD CountBurstValues() {
  CRegistryReadSnapshot snapshot;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBurstKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD count = 0;
  char name[64];
  for (;;) {
    DWORD length = sizeof name;
    if (RegEnumValueA(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    ++count;
  }
  RegCloseKey(key);
  return count;
}

HRESULT RecordingPass(DWORD unchangedSince) {
  g_passesBegun.fetch_add(1);
  g_lastUnchangedSince = unchangedSince;
  g_burstValuesSeen = CountBurstValues();
  const DWORD whole = g_wholeImport.load();
  if (whole != 0 && g_burstValuesSeen != 0 && g_burstValuesSeen != whole)
    g_sawPartOfTheImport = true;
  g_passes.fetch_add(1);
  return S_OK;
}

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kSoon;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ChangeWakeTest : public testing::Test {
 protected:
  ChangeWakeTest() : m_thread(&RecordingPass) {
    g_passesBegun = 0;
    g_passes = 0;
    g_lastUnchangedSince = 0;
    g_burstValuesSeen = 0;
    g_wholeImport = 0;
    g_sawPartOfTheImport = false;
    settings::CreateKey(kBurstKey);
    m_thread.Watch(HKEY_LOCAL_MACHINE, kWatchedPath);
  }
  ~ChangeWakeTest() override { m_thread.Stop(); }

  TempStore m_store;
  CReloadThread m_thread;
};

TEST_F(ChangeWakeTest, AChangeWakesAPassAtOnceWhateverThePeriod) {
  m_thread.Start(kOneHour);
  EXPECT_NE(m_thread.NoticeSerial(), 0u);
  settings::SetDword(kWatchedPath, "Timestamp", 1);
  ASSERT_TRUE(WaitFor([] { return g_passes.load() == 1; }));
  EXPECT_EQ(g_lastUnchangedSince.load(), 0u);
  settings::SetDword(kWatchedPath, "Timestamp", 0);
  EXPECT_TRUE(WaitFor([] { return g_passes.load() == 2; }));
}

TEST_F(ChangeWakeTest, APeriodicPassWithoutChangeIsHandedTheCurrentSerial) {
  m_thread.Start(20);
  ASSERT_TRUE(WaitFor([] { return g_passes.load() >= 2; }));
  EXPECT_EQ(g_lastUnchangedSince.load(), m_thread.NoticeSerial());
  EXPECT_NE(g_lastUnchangedSince.load(), 0u);
}

// orvane-reg import writes a whole file in one transaction: one pass sees all of it.
TEST_F(ChangeWakeTest, AnImportOfThreeThousandValuesIsSeenWholeByOnePass) {
  std::string file = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + kBurstKey + "]\n";
  for (int i = 0; i < 3000; ++i)
    file += "\"V" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
  const std::string path = m_store.File("burst.reg");
  files::WriteFile(path, file);
  g_wholeImport = 3000;
  m_thread.Start(INFINITE);
  const child::Outcome import =
      child::RunProgram({child::BuildPath("bin/orvane-reg"), "import", path}, 60);
  ASSERT_TRUE(import.ExitedWith(0)) << import.Describe();
  ASSERT_TRUE(WaitFor([] { return g_burstValuesSeen.load() == 3000; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(g_sawPartOfTheImport.load());
  // A notice may be asked for while the commit is being written: a second pass, no more.
  EXPECT_LE(g_passes.load(), 2);
}

// Each pass after a change waits kSettleMs first, so a burst of separate writes costs at
// most one pass per settling time; and the last write is always followed by a pass.
TEST_F(ChangeWakeTest, SeparateWritesInABurstCostFewPassesAndTheLastIsFollowed) {
  m_thread.Start(INFINITE);
  const int kWrites = 300;
  const auto start = Clock::now();
  for (int i = 0; i < kWrites; ++i)
    settings::SetDword(kBurstKey, ("V" + std::to_string(i)).c_str(), i);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  ASSERT_TRUE(WaitFor([] { return g_burstValuesSeen.load() == kWrites; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(g_passes.load(), elapsed / CReloadThread::kSettleMs + 2)
      << "writes took " << elapsed << " ms";
  EXPECT_LT(g_passes.load(), kWrites);
}

TEST_F(ChangeWakeTest, AShorterPeriodEndsTheWaitUnderWay) {
  m_thread.Start(kOneHour);
  m_thread.SetPeriod(50);
  ASSERT_TRUE(WaitFor([] { return g_passes.load() >= 1; }));
  EXPECT_NE(g_lastUnchangedSince.load(), 0u);  // a periodic pass: nothing had changed
}

// An owner whose periodic passes would only repeat the last one lets the thread sleep:
// then only a change wakes it, until periodic passes are needed again.
TEST_F(ChangeWakeTest, WithoutNeedForPeriodicPassesOnlyAChangeWakesTheThread) {
  m_thread.Start(20);
  ASSERT_TRUE(WaitFor([] { return g_passes.load() >= 2; }));
  m_thread.SetPeriodicPassesNeeded(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the wait under way ends
  const int asleep = g_passes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(g_passes.load(), asleep) << "periodic passes went on";
  settings::SetDword(kWatchedPath, "Level", 1);
  ASSERT_TRUE(WaitFor([&] { return g_passes.load() == asleep + 1; }));
  EXPECT_EQ(g_lastUnchangedSince.load(), 0u);
  m_thread.SetPeriodicPassesNeeded(true);
  EXPECT_TRUE(WaitFor([&] { return g_passes.load() >= asleep + 4; }));
}

TEST_F(ChangeWakeTest, PeriodZeroKeepsItsPassesBackToBackRegardless) {
  m_thread.Start(0);
  m_thread.SetPeriodicPassesNeeded(false);
  const int before = g_passes.load();
  EXPECT_TRUE(WaitFor([&] { return g_passes.load() >= before + 50; }));
}

TEST_F(ChangeWakeTest, StopAmidAStormOfWritesReturnsAtOnceAfterOneLastPass) {
  m_thread.Start(0);
  std::atomic<bool> storming{true};
  std::thread writer([&] {
    for (DWORD i = 0; storming.load(); ++i) settings::SetDword(kWatchedPath, "Storm", i);
  });
  ASSERT_TRUE(WaitFor([] { return g_passes.load() >= 20; }));
  const int before = g_passesBegun.load();
  const auto start = Clock::now();
  m_thread.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(m_thread.IsRunning());
  EXPECT_LE(g_passesBegun.load(), before + 1);
  storming = false;
  writer.join();
}

TEST_F(ChangeWakeTest, APathCreatedAfterStartWakesThePassToo) {
  CReloadThread thread(&RecordingPass);
  thread.Watch(HKEY_LOCAL_MACHINE, "Software\\Absent\\Deeper");
  thread.Start(INFINITE);
  settings::CreateKey("Software\\Absent\\Deeper");
  ASSERT_TRUE(WaitFor([] { return g_passes.load() >= 1; }));
  // The path exists now: a value below it is a change.
  const int passes = g_passes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int settled = g_passes.load();
  settings::SetDword("Software\\Absent\\Deeper", "Level", 1);
  EXPECT_TRUE(WaitFor([&] { return g_passes.load() > settled; }));
  EXPECT_GE(settled, passes);
  thread.Stop();
}

TEST_F(ChangeWakeTest, AForkedChildRunsAThreadOfItsOwnThatFollowsChanges) {
  m_thread.Start(INFINITE);
  const child::Outcome outcome = child::RunInChild(
      [this] {
        m_thread.RestartInChild();
        if (!m_thread.IsRunning()) return 1;
        // The child's first pass comes at once: it cannot know what changed since the fork.
        if (!WaitFor([] { return g_passes.load() == 1; })) return 2;
        settings::SetDword(kWatchedPath, "Level", 3);
        if (!WaitFor([] { return g_passes.load() == 2; })) return 3;
        if (g_lastUnchangedSince.load() != 0) return 4;
        m_thread.Stop();
        return m_thread.IsRunning() ? 5 : 0;
      },
      60);
  EXPECT_TRUE(outcome.ExitedWith(0)) << outcome.Describe();
  EXPECT_TRUE(m_thread.IsRunning());
}

}  // namespace
