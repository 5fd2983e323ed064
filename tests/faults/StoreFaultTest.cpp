// The store under the component goes wrong between loads: deleted, overwritten with
// garbage, truncated, mounted read-only, or locked by another process for longer than the
// busy timeout. Loads fail or succeed but never crash or hang, logging goes on, and the
// component never writes to a file that is not a sound store.
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>

#include "FaultFixture.h"
#include "support/ChildProcess.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;

std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Replaced the way an operator's tool replaces a file: a new inode under the same name.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".new";
  std::ofstream(temporary, std::ios::binary) << bytes;
  fs::rename(temporary, path);
}

// A load with a deadline: the result, or E_ABORT if it did not return in time.
HRESULT ReloadWithin(IModuleLogger* object, int seconds) {
  auto result = std::async(std::launch::async, [object] { return object->Reload(); });
  if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << "Reload hung";
    result.wait();  // nothing else to do: the test cannot go on safely
    return E_ABORT;
  }
  return result.get();
}

class StoreFaultTest : public FaultTest {};

TEST_F(StoreFaultTest, DeletedStoreIsMadeAfreshAndLoggingGoesOn) {
  UseFile(m_store.File("out.log"));
  LogLines("before", 10);
  fs::remove(m_store.Path());
  EXPECT_EQ(ReloadWithin(m_object, 60), S_OK);
  LogLines("after", 10);
  Finish();
  EXPECT_EQ(CountLines(m_store.File("out.log"), "after"), 10);
  EXPECT_TRUE(fs::exists(m_store.Path()));
}

// Garbage and a truncated store are refused without being written to: their bytes stay as
// the operator left them, and the routes in force stay too.
TEST_F(StoreFaultTest, GarbageOrTruncatedStoreIsRefusedAndLeftUntouched) {
  UseFile(m_store.File("out.log"));
  const std::string sound = files::ReadFile(m_store.Path());
  ASSERT_GT(sound.size(), 4096u);
  struct Damage {
    const char* name;
    std::string bytes;
  } damages[] = {
      {"damage-1 garbage", RandomBytes(64 * 1024)},
      {"damage-2 garbage behind a database header",
       std::string("SQLite format 3", 16) + RandomBytes(8192)},
      {"damage-3 truncated to half", sound.substr(0, sound.size() / 2)},
      {"damage-4 truncated to its first 100 bytes", sound.substr(0, 100)},
      {"damage-5 one byte", "x"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    ReplaceFile(m_store.Path(), damage.bytes);
    const HRESULT hr = ReloadWithin(m_object, 60);
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << std::hex << hr;
    LogLines(damage.name, 5);
    EXPECT_TRUE(files::ReadFile(m_store.Path()) == damage.bytes) << "the component wrote to it";
  }
  ReplaceFile(m_store.Path(), sound);
  EXPECT_EQ(ReloadWithin(m_object, 60), S_OK);
  Finish();
  for (const Damage& damage : damages)
    EXPECT_EQ(CountLines(m_store.File("out.log"), damage.name), 5)
        << damage.name << ": logging stopped";
}

TEST_F(StoreFaultTest, ReadOnlyStoreStillLoads) {
  UseFile(m_store.File("out.log"));
  // The store's folder mounted read-only over itself: writes fail, reads work.
  if (mount(m_store.Directory().c_str(), m_store.Directory().c_str(), nullptr, MS_BIND, nullptr) !=
      0)
    GTEST_SKIP() << "cannot bind-mount here";
  const bool readOnly = mount(nullptr, m_store.Directory().c_str(), nullptr,
                              MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  if (readOnly) {
    // As a process that opens it now: one that had it open keeps the descriptors it opened
    // for writing (the store's log), which a remount does not take back.
    setenv("ORVANE_REGISTRY", (m_store.Directory() + "/./registry.db").c_str(), 1);
    EXPECT_EQ(ReloadWithin(m_object, 60), S_OK);
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\NewKey", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    LogLines("read-only", 5);
  }
  umount(m_store.Directory().c_str());
  setenv("ORVANE_REGISTRY", m_store.Path().c_str(), 1);
  if (!readOnly) GTEST_SKIP() << "cannot remount read-only here";
  Finish();
  EXPECT_EQ(CountLines(m_store.File("out.log"), "read-only"), 5);
}

// Another process holds an exclusive lock on the store until told to let go: the load gives
// up after the busy timeout instead of waiting, logging is not held up meanwhile, and the
// next load after the lock is released succeeds.
TEST_F(StoreFaultTest, StoreLockedByAnotherProcessDoesNotHangTheLoad) {
  UseFile(m_store.File("out.log"));
  int toHolder[2], fromHolder[2];
  ASSERT_EQ(pipe(toHolder), 0);
  ASSERT_EQ(pipe(fromHolder), 0);
  const std::string path = m_store.Path();
  const pid_t holder = fork();
  if (holder == 0) {
    // Only the parent's ends: a parent that gives up early ends this child too.
    close(toHolder[1]);
    close(fromHolder[0]);
    sqlite3* db = nullptr;
    char go = 0;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // The parent's own loads may read the store at this moment.
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, 10000);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    go = rc == SQLITE_OK ? 'L' : 'F';
    if (write(fromHolder[1], &go, 1) != 1) _exit(2);
    if (read(toHolder[0], &go, 1) != 1) _exit(3);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    _exit(0);
  }
  close(toHolder[0]);
  close(fromHolder[1]);
  // Closed on every way out, so that the holder never waits for a parent that gave up.
  struct SClosed {
    int fd;
    ~SClosed() { close(fd); }
  } toHolderEnd{toHolder[1]}, fromHolderEnd{fromHolder[0]};
  char state = 0;
  ASSERT_EQ(read(fromHolder[0], &state, 1), 1);
  ASSERT_EQ(state, 'L');
  auto load = std::async(std::launch::async, [this] { return m_object->Reload(); });
  LogLines("during the lock", 1000);
  const bool loadReturned = load.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const char go = 'G';
  EXPECT_EQ(write(toHolder[1], &go, 1), 1);
  EXPECT_TRUE(child::Wait(holder, 60).ExitedWith(0));
  ASSERT_TRUE(loadReturned) << "the load waited on the lock without end";
  const HRESULT locked = load.get();
  EXPECT_TRUE(locked == E_FAIL || locked == S_OK) << std::hex << locked;
  EXPECT_EQ(ReloadWithin(m_object, 60), S_OK);
  Finish();
  EXPECT_EQ(CountLines(m_store.File("out.log"), "during the lock"), 1000);
}

}  // namespace
