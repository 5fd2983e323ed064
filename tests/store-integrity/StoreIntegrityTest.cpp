// The store stays sound when processes share it: two write settings while this one loads
// them in a loop; an import killed with SIGKILL at any moment leaves all of its values or
// none; a reader that holds its transaction open keeps no writer out. ORVANE_STORE_SECONDS
// sets the writers' run (10 s by default; 30 s for a long run).
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "logger/ModuleLogger.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/RegistryScope.h"
#include "support/Settings.h"
#include "support/StoreCheck.h"
#include "support/TempStore.h"

namespace {

int WriterSeconds() {
  const char* seconds = std::getenv("ORVANE_STORE_SECONDS");
  return seconds ? std::atoi(seconds) : 10;
}

// Values of a key through the registry API; -1 when the key does not exist.
long ValueCount(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return -1;
  long count = 0;
  for (;; ++count) {
    char name[256];
    DWORD size = sizeof name;
    if (RegEnumValueA(handle, static_cast<DWORD>(count), name, &size, nullptr, nullptr, nullptr,
                      nullptr) != ERROR_SUCCESS)
      break;
  }
  RegCloseKey(handle);
  return count;
}

class StoreIntegrityTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(storecheck::Integrity(m_store.Path()), "ok"); }
  TempStore m_store;
};

TEST_F(StoreIntegrityTest, TwoWritersAndALoaderLeaveASoundStore) {
  settings::CreateKey(std::string(settings::kRoot) + "\\Applications Settings");
  const std::string seconds = std::to_string(WriterSeconds());
  const std::string writer = child::BuildPath("tests/store-writer");
  const pid_t first = child::Spawn({writer, "1", seconds}, m_store.File("writer1.out"));
  const pid_t second = child::Spawn({writer, "2", seconds}, m_store.File("writer2.out"));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  CModuleLogger* object = new CModuleLogger(nullptr);
  object->RegisterModule("module1");
  object->RegisterApplication("Writer1");
  long loads = 0, failedLoads = 0;
  // A load may give up on a store kept busy past its timeout (E_FAIL); it must not hang.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(WriterSeconds());
  while (std::chrono::steady_clock::now() < end) {
    if (object->Reload() != S_OK) ++failedLoads;
    ++loads;
  }
  const child::Outcome firstEnd = child::Wait(first, 120);
  const child::Outcome secondEnd = child::Wait(second, 120);
  object->Release();
  registryscope::CloseRegistry();

  EXPECT_TRUE(firstEnd.ExitedWith(0))
      << firstEnd.Describe() << files::ReadFile(m_store.File("writer1.out"));
  EXPECT_TRUE(secondEnd.ExitedWith(0))
      << secondEnd.Describe() << files::ReadFile(m_store.File("writer2.out"));
  EXPECT_LT(failedLoads, loads) << "no load got through";
  long rounds1 = 0, busy1 = 0, rounds2 = 0, busy2 = 0;
  std::sscanf(files::ReadFile(m_store.File("writer1.out")).c_str(), "%ld %ld", &rounds1, &busy1);
  std::sscanf(files::ReadFile(m_store.File("writer2.out")).c_str(), "%ld %ld", &rounds2, &busy2);
  EXPECT_GT(rounds1, 0);
  EXPECT_GT(rounds2, 0);
  // Each writer's counter is the last round it finished whole (a busy call may drop one).
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, settings::kRoot, 0, KEY_READ, &root), ERROR_SUCCESS);
  for (const auto& [name, rounds] :
       {std::pair<const char*, long>{"Counter1", rounds1}, {"Counter2", rounds2}}) {
    DWORD value = 0, size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExA(root, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_LE(static_cast<long>(value), rounds) << name;
    EXPECT_GE(static_cast<long>(value), rounds - 1) << name;
  }
  RegCloseKey(root);
  std::fprintf(stderr,
               "store: %ld + %ld writer rounds (%ld + %ld calls busy), %ld loads (%ld failed)\n",
               rounds1, rounds2, busy1, busy2, loads, failedLoads);
}

TEST_F(StoreIntegrityTest, KilledImportLeavesAllOrNothing) {
  constexpr int kValues = 3000;
  const std::string key = "Software\\Imported\\Big";
  const std::string file = m_store.File("big.reg");
  {
    std::ofstream reg(file, std::ios::binary);
    reg << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\" << key << "]\r\n";
    for (int i = 0; i < kValues; ++i)
      reg << "\"value" << i << "\"=\"" << std::string(40, 'v') << "\"\r\n";
  }
  const std::string tool = child::BuildPath("bin/orvane-reg");
  int completed = 0, emptied = 0;
  for (int delayMs : {0, 2, 5, 10, 20, 40, 80, 160, 320, 640}) {
    SCOPED_TRACE(delayMs);
    settings::DeleteTree("Software\\Imported");
    const pid_t importer = child::Spawn({tool, "import", file}, m_store.File("import.out"));
    ASSERT_GT(importer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(importer, SIGKILL);
    child::Wait(importer, 60);
    ASSERT_EQ(storecheck::Integrity(m_store.Path()), "ok");
    const long count = ValueCount(key);
    EXPECT_TRUE(count == kValues || count <= 0) << count << " of " << kValues << " values";
    count == kValues ? ++completed : ++emptied;
  }
  // Without one finished import the all-or-none check proves little: the longest wait must
  // let one through.
  settings::DeleteTree("Software\\Imported");
  EXPECT_TRUE(child::RunProgram({tool, "import", file}, 120).ExitedWith(0));
  EXPECT_EQ(ValueCount(key), kValues);
  std::fprintf(stderr, "import: %d killed empty, %d complete before the kill\n", emptied,
               completed);
}

// A DWORD value through the registry API; 0 when it is missing.
DWORD StoredDword(const std::string& key, const char* name) {
  HKEY handle = nullptr;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return 0;
  if (RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    value = 0;
  RegCloseKey(handle);
  return value;
}

// A process that holds a read transaction open on the store, as anyone who can read it can
// with the sqlite3 shell: it tells through ready when it holds it, and lets go after 10 s or
// when release is written to.
pid_t HoldReadTransaction(const std::string& store, bool asNobody, int ready, int release) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
    _exit(3);
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT count(*) FROM keys", -1, &statement, nullptr) != SQLITE_OK ||
      sqlite3_step(statement) != SQLITE_ROW)
    _exit(4);
  const char held = 'H';
  if (write(ready, &held, 1) != 1) _exit(5);
  pollfd wait{release, POLLIN, 0};
  poll(&wait, 1, 10000);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  _exit(0);
}

TEST_F(StoreIntegrityTest, ReaderHoldingATransactionKeepsNoWriterOut) {
  settings::CreateKey("Software\\Held");
  ASSERT_EQ(chmod(m_store.Directory().c_str(), 0755), 0);
  ASSERT_EQ(chmod(m_store.Path().c_str(), 0644), 0);
  const std::string tool = child::BuildPath("bin/orvane-reg");
  for (const bool asNobody : {true, false}) {
    SCOPED_TRACE(asNobody ? "a reader who may not write the store" : "a reader who may");
    if (asNobody && geteuid() != 0) continue;
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t reader = HoldReadTransaction(m_store.Path(), asNobody, ready[1], release[0]);
    ASSERT_GT(reader, 0);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    const child::Outcome add =
        child::RunProgram({tool, "add", "HKLM\\Software\\Held", "/v",
                           asNobody ? "ByRoot" : "BySameUser", "/t", "REG_DWORD", "/d", "1", "/f"},
                          60, m_store.File("add.out"));
    // The reader still holds its transaction: the add did not wait for it to end.
    int status = 0;
    EXPECT_EQ(waitpid(reader, &status, WNOHANG), 0) << "the reader let go before the add ended";
    EXPECT_TRUE(add.ExitedWith(0)) << add.Describe() << files::ReadFile(m_store.File("add.out"));
    const char go = 'G';
    EXPECT_EQ(write(release[1], &go, 1), 1);
    EXPECT_TRUE(child::Wait(reader, 30).ExitedWith(0));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  }
  EXPECT_EQ(StoredDword("Software\\Held", "ByRoot"), geteuid() == 0 ? 1u : 0u);
  EXPECT_EQ(StoredDword("Software\\Held", "BySameUser"), 1u);
}

}  // namespace
