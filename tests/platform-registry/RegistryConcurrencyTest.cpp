// Threads and processes sharing the store.
#include <gtest/gtest.h>
#include <orvane/platform/RegistryTransaction.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform-registry/RegistryTestHelpers.h"
#include "support/TempStore.h"

using namespace regtest;

namespace {

// Runs threads and forked processes against one store and checks that none of them sees a partial
// or lost write. Threads share the test's handles, and forked children go on using the key handle
// they inherited. Children report through their exit code, because a failed expectation there
// would not reach the parent's results, and they leave with _exit so that the fixture's temporary
// store is not torn down from the child as well.
class RegistryConcurrencyTest : public ::testing::Test {
 protected:
  TempStore m_store;
};

TEST_F(RegistryConcurrencyTest, ThreadsCreateWriteAndEnumerateAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 15;
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Threads"));
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run; failures outlives them
    // all through the joins below.
    threads.emplace_back([t, &failures] {
      for (int k = 0; k < kKeys; ++k) {
        const std::string path =
            "Software\\Threads\\T" + std::to_string(t) + "_" + std::to_string(k);
        HKEY key = nullptr;
        // SetDword runs only if the create succeeded, so one failed step counts once.
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS ||
            SetDword(key, "Owner", static_cast<DWORD>(t)) != ERROR_SUCCESS)
          ++failures;
        RegCloseKey(key);
        HKEY parent = nullptr;
        if (Open(HKEY_LOCAL_MACHINE, "Software\\Threads", parent, KEY_READ) != ERROR_SUCCESS)
          ++failures;
        char name[256];
        DWORD length = sizeof name;
        // Index 0 must exist even for the first thread to get here, since it has just created a
        // key of its own under this parent.
        if (RegEnumKeyExA(parent, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
          ++failures;
        RegCloseKey(parent);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  HKEY parent = nullptr;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "Software\\Threads", parent), ERROR_SUCCESS);
  // 8 threads with 15 keys each make 120 distinct names, T0_0 to T7_14, so a lost create shows as
  // a smaller count.
  EXPECT_EQ(SubkeyNames(parent).size(), static_cast<size_t>(kThreads * kKeys));
  RegCloseKey(parent);
}

TEST_F(RegistryConcurrencyTest, OtherThreadsWaitForAThreadTransaction) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Wait");
  ASSERT_EQ(SetDword(key, "V", 0), ERROR_SUCCESS);
  // Begin, write and rollback all stay on this thread, as the transaction belongs to the thread
  // that began it.
  ASSERT_EQ(OrvaneRegBeginTransaction(), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);

  std::atomic<bool> reading{false};
  // 99 is neither the old nor the new value, so a read that never happened cannot pass. No atomic
  // is needed, because join() orders the write before the check.
  DWORD seen = 99;
  std::thread reader([&] {
    // Set before the query, as the query itself is expected to block; the main thread learns only
    // that the read is about to start.
    reading = true;
    seen = QueryDword(key, "V");
  });
  while (!reading) std::this_thread::yield();
  // Give the reader the chance to read inside our transaction, were it not held off.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The rollback restores V to 0 and lets the reader go on. A read from inside the transaction
  // would have given 1.
  ASSERT_EQ(OrvaneRegRollbackTransaction(), ERROR_SUCCESS);
  reader.join();
  EXPECT_EQ(seen, 0u);
  RegCloseKey(key);
}

// The writer sets B, then A, to the same number in one transaction; a reader that reads B
// before A can see A ahead of B but never behind it, unless it saw half a transaction.
// The large value must also never mix bytes of two writes.
TEST_F(RegistryConcurrencyTest, ReadersInAnotherProcessNeverSeeHalfAWrite) {
  constexpr int kRounds = 150;
  constexpr size_t kBlob = 64 * 1024;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Pair");
  ASSERT_EQ(SetDword(key, "A", 0), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "B", 0), ERROR_SUCCESS);
  const std::string zero(kBlob, '\0');
  ASSERT_EQ(
      RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(zero.data()), kBlob),
      ERROR_SUCCESS);

  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The child reopens the store on its own connection.
    for (DWORD round = 1; round <= kRounds; ++round) {
      // One byte value fills the whole blob. Rounds 1 to 150 all fit in a byte and differ from
      // each other and from the initial zeros.
      const std::string blob(kBlob, static_cast<char>(round));
      // The chain stops at the first failing call. The blob is written after the commit, so it
      // tests a single write outside any explicit transaction.
      if (OrvaneRegBeginTransaction() != ERROR_SUCCESS || SetDword(key, "B", round) != 0 ||
          SetDword(key, "A", round) != 0 || OrvaneRegCommitTransaction() != ERROR_SUCCESS ||
          RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                         kBlob) != ERROR_SUCCESS)
        _exit(2);
    }
    _exit(0);
  }

  int status = 0;
  int reads = 0;
  DWORD lastA = 0;
  std::string blob(kBlob, '\0');
  // With WNOHANG, waitpid returns 0 while the writer runs, then its id once it has ended, which
  // also fills status.
  while (waitpid(writer, &status, WNOHANG) == 0) {
    // If B reads 4 and round 5 commits in between, A reads 5 and the check holds. Reading A first
    // could give A 4 and B 5 from two complete commits.
    const DWORD b = QueryDword(key, "B");
    const DWORD a = QueryDword(key, "A");
    ASSERT_GE(a, b) << "half a transaction seen";
    ASSERT_GE(a, lastA);
    lastA = a;
    // The call overwrites size with the length it found, so the capacity is set again on each
    // pass.
    DWORD size = kBlob;
    ASSERT_EQ(
        RegQueryValueExA(key, "Blob", nullptr, nullptr, reinterpret_cast<BYTE*>(&blob[0]), &size),
        ERROR_SUCCESS);
    // Any byte unlike the first one means that two rounds were mixed.
    ASSERT_EQ(blob.find_first_not_of(blob[0]), std::string::npos) << "half a value seen";
    ++reads;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(QueryDword(key, "A"), static_cast<DWORD>(kRounds));
  EXPECT_EQ(QueryDword(key, "B"), static_cast<DWORD>(kRounds));
  // Without at least one read during the writer's life, the loop would have proved nothing.
  EXPECT_GT(reads, 0);
  RegCloseKey(key);
}

TEST_F(RegistryConcurrencyTest, ForkedChildUsesItsOwnConnection) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Fork");
  ASSERT_EQ(SetDword(key, "Parent", 1), ERROR_SUCCESS);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DWORD value = 0;
    DWORD size = sizeof value;
    // The inherited handle has to work for both reading and writing in the child.
    const bool ok = RegQueryValueExA(key, "Parent", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                    value == 1 && SetDword(key, "Child", 2) == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(QueryDword(key, "Child"), 2u);
  EXPECT_EQ(SetDword(key, "Parent", 3), ERROR_SUCCESS);  // the parent's connection still works
  EXPECT_EQ(QueryDword(key, "Parent"), 3u);
  RegCloseKey(key);
}

}  // namespace
